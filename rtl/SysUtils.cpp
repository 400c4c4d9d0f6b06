#include "rtl/SysUtils.h"

#include <filesystem>
#include <system_error>

UnicodeString ExpandFileName(const UnicodeString& fileName)
{
    const std::filesystem::path given(rtl::ToUtf8(fileName));
    std::error_code error;
    const auto path = std::filesystem::absolute(given, error);
    // Once the current directory has been removed it has no name: the name stays as given.
    return rtl::FromUtf8((error ? given : path).lexically_normal().string());
}

UnicodeString SysErrorMessage(int error) { return rtl::FromUtf8(std::system_category().message(error)); }
