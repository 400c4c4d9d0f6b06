#include "service/BodyEncoding.h"

#include <algorithm>
#include <array>
#include <optional>

#include "service/Utf8Sequence.h"
#include "service/XMLBlank.h"
#include "service/XMLRpcFault.h"

namespace service {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";

enum class Encoding { Utf8, Utf16, Ascii, Latin1 };

struct EncodingName {
    std::string_view name;
    Encoding encoding;
};

// The names the IANA registry gives each encoding that XML's grammar of an encoding name can write
// (so not "ISO_8859-1:1987"), and the short names libxml2 itself reads as one of them.
constexpr std::array<EncodingName, 24> EncodingNames = {{
    {"UTF-8", Encoding::Utf8},
    {"csUTF8", Encoding::Utf8},
    {"UTF8", Encoding::Utf8},
    {"UTF-16", Encoding::Utf16},
    {"csUTF16", Encoding::Utf16},
    {"UTF16", Encoding::Utf16},
    {"US-ASCII", Encoding::Ascii},
    {"ANSI_X3.4-1968", Encoding::Ascii},
    {"ANSI_X3.4-1986", Encoding::Ascii},
    {"iso-ir-6", Encoding::Ascii},
    {"ISO646-US", Encoding::Ascii},
    {"us", Encoding::Ascii},
    {"IBM367", Encoding::Ascii},
    {"cp367", Encoding::Ascii},
    {"csASCII", Encoding::Ascii},
    {"ASCII", Encoding::Ascii},
    {"ISO-8859-1", Encoding::Latin1},
    {"ISO_8859-1", Encoding::Latin1},
    {"iso-ir-100", Encoding::Latin1},
    {"latin1", Encoding::Latin1},
    {"l1", Encoding::Latin1},
    {"IBM819", Encoding::Latin1},
    {"CP819", Encoding::Latin1},
    {"csISOLatin1", Encoding::Latin1},
}};

[[noreturn]] void Refuse(std::string_view what)
{
    throw XMLRpcFault(FaultCode::UnsupportedEncoding, "unsupported encoding: " + std::string(what));
}

[[noreturn]] void Malformed(std::string_view why = {})
{
    throw XMLRpcFault(
        FaultCode::NotWellFormed, "not well-formed XML" + (why.empty() ? std::string() : ": " + std::string(why)));
}

bool SameLetters(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, {}, lower, lower);
}

// A document in UCS-4 (with or without its byte order mark), in UTF-16 without one, or in EBCDIC,
// as XML's autodetection tells them from the first bytes: zero bytes beside the first '<', or
// EBCDIC's "<?xm".
bool OtherEncoding(std::string_view text)
{
    constexpr std::array<std::string_view, 6> Signatures
        = {"\0\0"sv, "\0<"sv, "<\0"sv, "\xFF\xFE\0\0"sv, "\xFE\xFF\0\0"sv, "\x4C\x6F\xA7\x94"sv};
    return std::ranges::any_of(Signatures, [&](std::string_view signature) { return text.starts_with(signature); });
}

// The XML declaration, which the parser reads only at the very start; it takes the encoding's
// name from no further than the declaration's first '>'.
std::string_view Declaration(std::string_view text)
{
    if (text.size() < 6 || !text.starts_with("<?xml") || !IsXMLBlank(text[5]))
        return {};
    return text.substr(0, text.find('>'));
}

struct Declared {
    std::string_view name;
    Encoding encoding;
};

// The encoding the declaration names, nullopt for none. Every "encoding" in the declaration must
// read encoding="NAME" (blanks allowed around the '=', either quote), NAME one of EncodingNames, matched
// without regard to case as XML asks, and all of them the same encoding.
std::optional<Declared> DeclaredEncoding(std::string_view text)
{
    constexpr std::string_view Name = "encoding";
    const std::string_view declaration = Declaration(text);
    std::optional<Declared> declared;
    for (auto at = declaration.find(Name); at != std::string_view::npos; at = declaration.find(Name, at + 1)) {
        std::size_t next = at + Name.size();
        const auto skipBlanks = [&] {
            while (next < declaration.size() && IsXMLBlank(declaration[next]))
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
        const std::string_view name = declaration.substr(next + 1, end - next - 1);
        const auto known = std::ranges::find_if(
            EncodingNames, [&](const EncodingName& each) { return SameLetters(each.name, name); });
        if (known == EncodingNames.end())
            Refuse(name);
        if (declared && declared->encoding != known->encoding)
            Refuse("a malformed encoding declaration");
        declared = Declared{name, known->encoding};
    }
    return declared;
}

// A declaration beside a byte order mark must name the mark's encoding.
void CheckDeclarationAgrees(std::string_view text, Encoding marked, std::string_view markedName)
{
    if (const auto declared = DeclaredEncoding(text); declared && declared->encoding != marked)
        Malformed(std::string(markedName) + " by its byte order mark, declared as " + std::string(declared->name));
}

void CheckUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '\0')
            Malformed();
        const std::size_t length = Utf8SequenceLength(text.substr(at, 4));
        if (length == 0)
            Malformed("the body is not UTF-8");
        at += length;
    }
}

void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | c >> 6);
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | c >> 12);
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | c >> 18);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte order mark, in UTF-8: surrogates only in pairs, no NUL.
std::string FromUtf16(std::string_view bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        Malformed("the body is not UTF-16");
    const auto unit = [&](std::size_t at) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? char32_t{first} << 8 | second : char32_t{second} << 8 | first;
    };
    std::string text;
    text.reserve(bytes.size() / 2 * 3);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        char32_t c = unit(at);
        if (c == 0)
            Malformed();
        if (c >= 0xDC00 && c <= 0xDFFF)
            Malformed("the body is not UTF-16");
        if (c >= 0xD800 && c <= 0xDBFF) {
            const char32_t low = at + 2 < bytes.size() ? unit(at + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                Malformed("the body is not UTF-16");
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            at += 2;
        }
        AppendUtf8(text, c);
    }
    return text;
}

bool Ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// ISO-8859-1 in UTF-8, a copy only where a byte is not ASCII.
std::string_view FromLatin1(std::string_view body, std::string& decoded)
{
    if (body.find('\0') != std::string_view::npos)
        Malformed();
    if (std::ranges::all_of(body, Ascii))
        return body;
    decoded.reserve(body.size() * 2);
    for (const char c : body)
        AppendUtf8(decoded, static_cast<unsigned char>(c));
    return decoded;
}

}  // namespace

std::string_view Utf8Body(std::string_view body, std::string& decoded)
{
    if (body.starts_with(Utf8Mark)) {
        const std::string_view text = body.substr(Utf8Mark.size());
        if (OtherEncoding(text))
            Refuse("the body is not UTF-8");
        CheckDeclarationAgrees(text, Encoding::Utf8, "UTF-8");
        CheckUtf8(text);
        return body;
    }
    if (OtherEncoding(body))
        Refuse("the body is not UTF-8");
    if (body.starts_with("\xFE\xFF"sv) || body.starts_with("\xFF\xFE"sv)) {
        decoded = FromUtf16(body.substr(2), body.front() == '\xFE');
        // A second mark is a character before the document, which the parser would take for a mark.
        if (std::string_view(decoded).starts_with(Utf8Mark))
            Malformed();
        CheckDeclarationAgrees(decoded, Encoding::Utf16, "UTF-16");
        return decoded;
    }
    const auto declared = DeclaredEncoding(body);
    switch (declared ? declared->encoding : Encoding::Utf8) {
    case Encoding::Utf8:
        CheckUtf8(body);
        return body;
    case Encoding::Ascii:
        // A byte past US-ASCII is not of the declared encoding.
        if (body.find('\0') != std::string_view::npos || !std::ranges::all_of(body, Ascii))
            Malformed();
        return body;
    case Encoding::Latin1:
        return FromLatin1(body, decoded);
    case Encoding::Utf16:
        break;
    }
    // UTF-16 is known by its byte order mark, which this body lacks.
    Refuse(declared->name);
}

}  // namespace service
