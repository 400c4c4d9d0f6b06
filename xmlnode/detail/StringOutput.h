#pragma once

#include <string>

namespace xmlnode::detail {

// libxml2's output callback: appends to the std::string behind context. No exception may
// cross libxml2; a failed append is a failed write, which closing the output reports.
inline int AppendToString(void* context, const char* bytes, int length) noexcept
{
    try {
        static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
        return length;
    } catch (...) {
        return -1;
    }
}

}  // namespace xmlnode::detail
