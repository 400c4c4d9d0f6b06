#include "service/BodyEncoding.h"

#include "service/XMLRpcFault.h"
#include "service/XmlBlank.h"

#include <algorithm>
#include <string>

namespace service {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void Refuse(std::string_view what)
{
    throw XMLRpcFault(FaultCode::UnsupportedEncoding, "unsupported encoding: " + std::string(what));
}

bool SameLetters(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 sequence at the start of `bytes`, 0 when it is not one: no overlong
// form, no surrogate, nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
    const unsigned char lead = byte(0);
    if (lead > 0 && lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return Continuation(byte(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return byte(1) >= low && byte(1) <= high && Continuation(byte(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return byte(1) >= low && byte(1) <= high && Continuation(byte(2)) && Continuation(byte(3)) ? 4 : 0;
    }
    return 0;
}

// A document in UTF-16 or UCS-4 without a byte order mark, as XML's autodetection reads its first
// '<': a zero byte beside it, or two leading zero bytes.
bool WiderEncoding(std::string_view text)
{
    using namespace std::string_view_literals;
    return text.starts_with("\0\0"sv) || text.starts_with("\0<"sv) || text.starts_with("<\0"sv);
}

// The XML declaration, which the parser reads only at the very start; it takes the encoding's
// name from no further than the declaration's first '>'.
std::string_view Declaration(std::string_view text)
{
    if (text.size() < 6 || !text.starts_with("<?xml") || !XmlBlank(text[5]))
        return {};
    return text.substr(0, text.find('>'));
}

// Every "encoding" in the declaration must read encoding="UTF-8" (or US-ASCII), blanks allowed
// around the '=', either quote.
void CheckDeclaredEncoding(std::string_view declaration)
{
    constexpr std::string_view Name = "encoding";
    for (auto at = declaration.find(Name); at != std::string_view::npos; at = declaration.find(Name, at + 1)) {
        std::size_t next = at + Name.size();
        const auto skipBlanks = [&] {
            while (next < declaration.size() && XmlBlank(declaration[next]))
                ++next;
        };
        skipBlanks();
        if (next >= declaration.size() || declaration[next] != '=')
            Refuse("a malformed encoding declaration");
        ++next;
        skipBlanks();
        const char quote = next < declaration.size() ? declaration[next] : '\0';
        const auto end = quote == '"' || quote == '\'' ? declaration.find(quote, next + 1) : std::string_view::npos;
        if (end == std::string_view::npos)
            Refuse("a malformed encoding declaration");
        const std::string_view encoding = declaration.substr(next + 1, end - next - 1);
        if (!SameLetters(encoding, "UTF-8") && !SameLetters(encoding, "US-ASCII"))
            Refuse(encoding);
    }
}

}  // namespace

void CheckUtf8(std::string_view body)
{
    const std::string_view text = body.starts_with(ByteOrderMark) ? body.substr(ByteOrderMark.size()) : body;
    if (WiderEncoding(text))
        Refuse("the body is not UTF-8");
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\0')
            throw XMLRpcFault(FaultCode::NotWellFormed, "not well-formed XML");
        const std::size_t length = SequenceLength(text.substr(at, 4));
        if (length == 0)
            Refuse("the body is not UTF-8");
        at += length;
    }
    CheckDeclaredEncoding(Declaration(text));
}

}  // namespace service
