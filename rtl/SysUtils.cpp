#include "SysUtils.h"

#include <filesystem>
#include <system_error>

UnicodeString ExpandFileName(const UnicodeString& fileName)
{
    std::error_code ignored;
    const auto path = std::filesystem::absolute(std::filesystem::path(rtl::ToUtf8(fileName)), ignored);
    return rtl::FromUtf8(path.lexically_normal().string());
}

UnicodeString SysErrorMessage(int error) { return rtl::FromUtf8(std::system_category().message(error)); }
