#pragma once

#include <string>
#include <string_view>

// Text as the window and the XML layer hold it: UTF-16 code units.
using UnicodeString = std::u16string;

namespace rtl {

// Ill-formed input (bad UTF-8 bytes, lone surrogates) becomes U+FFFD; nothing is dropped silently.
std::string ToUtf8(std::u16string_view text);
UnicodeString FromUtf8(std::string_view text);
// FromUtf8(text) into out, whose storage is kept: a walk that decodes text after text into
// one string allocates for the longest only.
void AssignFromUtf8(UnicodeString& out, std::string_view text);
// Whether bytes are ToUtf8(text), compared as text is encoded, without a copy.
bool IsUtf8Of(std::string_view bytes, std::u16string_view text);

}  // namespace rtl

UnicodeString IntToStr(long long value);
