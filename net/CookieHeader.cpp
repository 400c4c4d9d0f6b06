/*
 * Splits a cookie header value into cookies with their attributes, and reads the dates cookies
 * carry. ParseSetCookie drives a Scanner that moves forward once through the text, and hands each
 * attribute after the NAME=VALUE piece to Apply, which sends an "Expires" text on to
 * ParseCookieDate. The Scanner returns views into the header value, and SetCookie holds copies, so
 * the result outlives the text. Whether a cookie is acceptable is not decided here.
 */
#include "net/CookieHeader.h"

#include <algorithm>
#include <array>

#include "rtl/AsciiText.h"

namespace net {

namespace {

using rtl::EqualsIgnoringCase;
using rtl::IsAsciiLetters;
using rtl::SaturatedDecimalNumber;
using rtl::TrimBytes;

// Removes the quotes and backslash escapes of a quoted string; other text is returned as it is.
std::string Unquote(std::string_view raw)
{
    // A lone quote is both front and back, hence the check for two bytes.
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
        return std::string(raw);
    std::string text;
    for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
        // The escaped byte is taken as it stands: "a\"b" gives a"b. A backslash right before the
        // closing quote is kept as text, since stepping over it would take in that quote.
        if (raw[i] == '\\' && i + 2 < raw.size())
            ++i;
        text += raw[i];
    }
    return text;
}

// Reads a header value piece by piece: attribute names, values, and the separators between them.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    std::size_t Position() const { return pos_; }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    // Has no bound of its own: call it only when not AtEnd, or Until's substr could start past the
    // text and throw.
    void Skip() { ++pos_; }

    std::string_view Name() { return TrimBytes(Until("=;,")); }

    // The text of a value up to the next separator; a quoted string may hold separators.
    std::string_view Value(bool isDate)
    {
        // Blanks go first, so that a quote after them is still seen as the start of a quoted
        // string.
        SkipSpaces();
        if (Peek() == '"')
            return Quoted();
        if (isDate) {
            // "Wdy, DD Mon YYYY ...": the comma after the day name belongs to the date.
            const std::size_t start = pos_;
            // In "Wed, 09 Jun 2021 10:18:14 GMT" the text before the comma is letters only, so
            // reading goes on to the next separator. In "09 Jun 2021 10:18:14 GMT, b=2" it is not,
            // and the comma ends the cookie.
            const std::string_view first = Until(";,");
            if (Peek() == ',' && IsAsciiLetters(TrimBytes(first))) {
                Skip();
                Until(";,");
            }
            return TrimBytes(text_.substr(start, pos_ - start));
        }
        return TrimBytes(Until(";,"));
    }

    // Steps past anything up to the next separator, left unread by a malformed piece.
    void SkipToSeparator() { Until(";,"); }

private:
    std::string_view Until(std::string_view stops)
    {
        const std::size_t start = pos_;
        pos_ = std::min(text_.find_first_of(stops, pos_), text_.size());
        return text_.substr(start, pos_ - start);
    }

    std::string_view Quoted()
    {
        const std::size_t start = pos_++;
        // A backslash takes the next byte with it, so an escaped quote does not end the string.
        // That step can overshoot the text, and an unclosed string runs to its end; the min below
        // brings both back to the size.
        while (!AtEnd() && text_[pos_] != '"')
            pos_ += text_[pos_] == '\\' ? 2 : 1;
        pos_ = std::min(pos_ + 1, text_.size());
        return text_.substr(start, pos_ - start);
    }

    void SkipSpaces()
    {
        while (!AtEnd() && rtl::HttpBlanks.find(text_[pos_]) != std::string_view::npos)
            ++pos_;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// A repeated attribute replaces the earlier one. Those that need a value are ignored without "=",
// "Port" then becomes "", and "Discard" and "Secure" count by name alone, whatever value follows.
void Apply(SetCookie& cookie, std::string_view name, std::optional<std::string_view> value)
{
    const std::string text = value ? Unquote(*value) : std::string();
    if (EqualsIgnoringCase(name, "Domain") && value)
        cookie.domain = text;
    else if (EqualsIgnoringCase(name, "Path") && value)
        cookie.path = text;
    else if (EqualsIgnoringCase(name, "Port"))
        cookie.port = text;
    else if (EqualsIgnoringCase(name, "Max-Age") && value)
        cookie.maxAge = SaturatedDecimalNumber<long long>(text);
    else if (EqualsIgnoringCase(name, "Expires") && value)
        cookie.expires = ParseCookieDate(text);
    else if (EqualsIgnoringCase(name, "Version") && value)
        cookie.version = SaturatedDecimalNumber<int>(text);
    else if (EqualsIgnoringCase(name, "Discard"))
        cookie.discard = true;
    else if (EqualsIgnoringCase(name, "Secure"))
        cookie.secure = true;
}

}  // namespace

std::vector<SetCookie> ParseSetCookie(std::string_view headerValue)
{
    std::vector<SetCookie> cookies;
    Scanner scanner(headerValue);
    std::optional<SetCookie> current;
    std::size_t start = 0;  // where the current cookie's part of the value begins
    // Runs while the scanner still stands on the comma or at the end, so the comma is not counted:
    // in "a=1; Path=/, b=2" the sizes are 11 and 3. The reset is needed because an optional that
    // was moved from still holds a value.
    const auto finish = [&] {
        if (current) {
            current->size = TrimBytes(headerValue.substr(start, scanner.Position() - start)).size();
            cookies.push_back(std::move(*current));
        }
        current.reset();
    };
    bool first = true;  // the next piece is a cookie's NAME=VALUE
    while (!scanner.AtEnd()) {
        if (first)
            start = scanner.Position();
        const std::string_view name = scanner.Name();
        std::optional<std::string_view> value;
        if (scanner.Peek() == '=') {
            scanner.Skip();
            value = scanner.Value(EqualsIgnoringCase(name, "Expires"));
            scanner.SkipToSeparator();
        }
        // When this piece has no name or no "=", current stays empty and the attributes up to the
        // next comma are dropped with it.
        if (first && value && !name.empty()) {
            current.emplace();
            current->name = name;
            current->value = *value;
        } else if (current && !first && !name.empty())
            Apply(*current, name, value);
        first = false;
        if (scanner.Peek() == ',') {
            finish();
            first = true;
        }
        // Steps over the ";" or ",", so each round moves forward.
        if (!scanner.AtEnd())
            scanner.Skip();
    }
    // The last cookie ends with the text, not with a comma.
    finish();
    return cookies;
}

std::optional<std::chrono::system_clock::time_point> ParseCookieDate(std::string_view text)
{
    using namespace std::chrono;
    static constexpr std::array<std::string_view, 12> Months{
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    std::optional<unsigned> day, month;
    std::optional<int> year;
    std::optional<seconds> time;
    std::size_t pos = 0;
    // Tokens are told apart by their shape rather than their place, which lets one loop read all
    // three layouts.
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \t,-", pos), text.size());
        const std::string_view token = text.substr(pos, end - pos);
        pos = end + 1;
        if (token.find(':') != std::string_view::npos) {
            const auto h = SaturatedDecimalNumber<int>(token.substr(0, token.find(':')));
            const std::string_view rest = token.substr(token.find(':') + 1);
            const auto m = SaturatedDecimalNumber<int>(rest.substr(0, rest.find(':')));
            // Seconds may be left out: "10:18" is 10:18:00. A second of 60 is let through and
            // carries into the next minute.
            const auto s = rest.find(':') == std::string_view::npos
                ? std::optional<int>(0)
                : SaturatedDecimalNumber<int>(rest.substr(rest.find(':') + 1));
            if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60)
                return std::nullopt;
            time = hours(*h) + minutes(*m) + seconds(*s);
        } else if (IsAsciiLetters(token) && token.size() >= 3) {
            // Three letters decide, so "June" counts as "jun"; weekday names and "GMT" match no
            // month and are passed over.
            const auto found = std::find_if(Months.begin(), Months.end(),
                [&](std::string_view name) { return EqualsIgnoringCase(token.substr(0, 3), name); });
            if (found != Months.end() && !month)
                month = static_cast<unsigned>(found - Months.begin() + 1);
        } else if (const auto number = SaturatedDecimalNumber<int>(token)) {
            // The first number of one or two digits is the day, a later one of two digits the
            // year: "09-Jun-94" gives day 9 and 1994, while "09-Jun-21" gives 2021.
            if (token.size() <= 2 && !day)
                day = static_cast<unsigned>(*number);
            else if ((token.size() == 2 || token.size() == 4) && !year)
                year = token.size() == 4 ? *number : *number + (*number < 70 ? 2000 : 1900);
        }
    }
    if (!day || !month || !year || !time)
        return std::nullopt;
    const year_month_day date{std::chrono::year(*year), std::chrono::month(*month), std::chrono::day(*day)};
    // Refuses days the calendar lacks, such as 30 Feb, instead of rolling them into the next
    // month.
    if (!date.ok())
        return std::nullopt;
    // The clock holds about 1677 to 2262; a date outside is taken as the nearest it holds.
    const sys_seconds when = sys_days(date) + *time;
    // Compared in whole seconds, rounded inward, because converting a far date to the clock's
    // finer ticks first could overflow.
    if (when >= floor<seconds>(system_clock::time_point::max()))
        return system_clock::time_point::max();
    if (when <= ceil<seconds>(system_clock::time_point::min()))
        return system_clock::time_point::min();
    return when;
}

}  // namespace net
