#include "net/detail/ReplyFraming.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "net/HttpError.h"
#include "rtl/AsciiText.h"

namespace net::detail {

namespace {

bool MayCarryBody(unsigned status) { return status / 100 != 1 && status != 204 && status != 304; }

// What counts as a length: a value that, without the blanks around it, is one or more decimal
// digits and nothing else (no sign, no blank inside, no list) and fits in 64 bits; leading
// zeros are allowed. Lines repeating the same value count as one; two different values, or
// any line that is not such a number, make the reply unreadable.
std::optional<std::uint64_t> ContentLength(const std::vector<std::string_view>& values)
{
    std::optional<std::uint64_t> length;
    for (const std::string_view value : values) {
        const std::optional<std::uint64_t> parsed = rtl::DecimalNumber<std::uint64_t>(value);
        if (!parsed || (length && *length != *parsed))
            throw EHttpError(u"reading the reply: Content-Length is not one decimal number");
        length = parsed;
    }
    return length;
}

}  // namespace

ReplyFraming FramingOf(const ReplyHead& head)
{
    using Kind = ReplyFraming::Kind;
    if (!MayCarryBody(head.status))
        return {Kind::None};
    const std::vector<std::string_view> codings = head.Values("Transfer-Encoding");
    if (std::any_of(
            codings.begin(), codings.end(), [](std::string_view v) { return rtl::ContainsIgnoringCase(v, "chunked"); }))
        return {Kind::Chunked};
    const std::optional<std::uint64_t> length = ContentLength(head.Values("Content-Length"));
    if (!length)
        return {Kind::UntilClose};
    return *length > 0 ? ReplyFraming{Kind::Length, *length} : ReplyFraming{Kind::None};
}

}  // namespace net::detail
