#include "detail/BodySink.h"

#include <algorithm>
#include <cstddef>

#include "detail/Limits.h"

namespace net::detail {

void BodySink::Expect(std::uint64_t length)
{
    if (target_)
        target_->Reserve(target_->Size() + static_cast<std::size_t>(std::min<std::uint64_t>(length, BodyReserveLimit)));
}

void BodySink::Write(std::string_view bytes)
{
    if (target_)
        target_->Write(bytes);
}

}  // namespace net::detail
