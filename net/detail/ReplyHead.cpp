#include "net/detail/ReplyHead.h"

#include <algorithm>
#include <optional>

#include "net/HttpError.h"
#include "net/detail/Limits.h"
#include "rtl/AsciiText.h"

namespace net::detail {

namespace {

constexpr const char* HeadTooLarge = "reading the reply: reply head too large";

bool IsBlank(char c) { return rtl::HttpBlanks.find(c) != std::string_view::npos; }

// The characters of an HTTP token, which a header name is made of.
bool IsTokenChar(char c)
{
    return rtl::IsAsciiDigit(c) || rtl::IsAsciiLetter(c)
        || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// "HTTP/" with a major and a minor digit, one or more blanks, and a code of three digits,
// then the end of the line or a blank and a reason that is not needed.
std::optional<unsigned> StatusCode(std::string_view line)
{
    constexpr std::string_view Name = "HTTP/";
    if (!line.starts_with(Name) || line.size() < Name.size() + 3 || !rtl::IsAsciiDigit(line[5]) || line[6] != '.'
        || !rtl::IsAsciiDigit(line[7]))
        return std::nullopt;
    line.remove_prefix(Name.size() + 3);
    if (line.empty() || !IsBlank(line.front()))
        return std::nullopt;
    line.remove_prefix(std::min(line.find_first_not_of(rtl::HttpBlanks), line.size()));
    if (line.size() < 3 || !rtl::IsAsciiDigits(line.substr(0, 3)) || (line.size() > 3 && !IsBlank(line[3])))
        return std::nullopt;
    return static_cast<unsigned>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
}

[[noreturn]] void FailField() { throw EHttpError(u"reading the reply: malformed header line"); }

// Adds one header line to fields. A line that begins with a blank continues the value of the
// line before it (the folding of older servers), joined by one space.
void AddFieldLine(std::string_view line, std::vector<ReplyHead::Field>& fields)
{
    // A NUL, or a CR that does not end the line, is invalid in a header line (RFC 9110, 5.5).
    if (line.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos)
        FailField();
    if (IsBlank(line.front())) {
        if (fields.empty())
            FailField();
        std::string& value = fields.back().value;
        value = std::string(rtl::TrimBytes(value + ' ' + std::string(line)));
        return;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::all_of(line.begin(), line.begin() + colon, IsTokenChar))
        FailField();
    fields.push_back({std::string(line.substr(0, colon)), std::string(rtl::TrimBytes(line.substr(colon + 1)))});
}

}  // namespace

std::vector<std::string_view> ReplyHead::Values(std::string_view name) const
{
    std::vector<std::string_view> values;
    for (const Field& field : fields)
        if (rtl::EqualsIgnoringCase(field.name, name))
            values.emplace_back(field.value);
    return values;
}

ReplyHead ReadReplyHead(ReplyBytes& reader)
{
    if (reader.AtEnd())
        throw EHttpError(u"reading the reply: connection closed before the status line");
    std::size_t budget = MaxReplyHeadSize;
    ReplyHead head;
    const std::optional<unsigned> status = StatusCode(reader.ReadLine(budget, HeadTooLarge));
    if (!status)
        throw EHttpError(u"reading the reply: status line without a readable code");
    head.status = *status;
    for (std::string line = reader.ReadLine(budget, HeadTooLarge); !line.empty();
         line = reader.ReadLine(budget, HeadTooLarge))
        AddFieldLine(line, head.fields);
    return head;
}

}  // namespace net::detail
