/*
 * Recognises one fixed spelling of the lookup call by matching literal tags in order, and hands
 * back its code without building a document. A cursor moves over the body as each expected piece
 * is taken, and the first mismatch ends in nullopt. That result says only that the spelling
 * differs, not that the call is invalid.
 */
#include "service/PlainCall.h"

#include <array>

#include "service/Postcode.h"
#include "service/XMLBlank.h"

namespace service {
namespace {

constexpr std::array<std::string_view, 6> Opening
    = {"<methodCall>", "<methodName>fetchAddressByPostcode</methodName>", "<params>", "<param>", "<value>", "<string>"};
constexpr std::array<std::string_view, 5> Closing = {"</string>", "</value>", "</param>", "</params>", "</methodCall>"};

class Cursor {
public:
    explicit Cursor(std::string_view text) : rest_(text) {}

    // Moves only on a match, so after a failed try the cursor still stands where it was and
    // another spelling can be tried.
    bool Take(std::string_view text)
    {
        if (!rest_.starts_with(text))
            return false;
        rest_.remove_prefix(text.size());
        return true;
    }
    void SkipBlanks()
    {
        while (!rest_.empty() && IsXMLBlank(rest_.front()))
            rest_.remove_prefix(1);
    }
    // The digits and hyphens up to the next '<'.
    std::string_view TakeCode()
    {
        std::size_t end = 0;
        while (end < rest_.size() && ((rest_[end] >= '0' && rest_[end] <= '9') || rest_[end] == '-'))
            ++end;
        const std::string_view code = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return code;
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

}  // namespace

std::optional<std::uint32_t> PlainLookupCode(std::string_view body)
{
    Cursor at(body);
    if (!at.Take("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
        at.Take("<?xml version=\"1.0\"?>");
    for (const auto tag : Opening) {
        at.SkipBlanks();
        if (!at.Take(tag))
            return std::nullopt;
    }
    // The string's text is the code itself, with no blank around it.
    const std::string_view code = at.TakeCode();
    for (const auto tag : Closing) {
        // A blank before the string's closing tag would be part of its text, so none is skipped
        // there.
        if (tag != Closing.front())
            at.SkipBlanks();
        if (!at.Take(tag))
            return std::nullopt;
    }
    at.SkipBlanks();
    if (!at.AtEnd())
        return std::nullopt;
    return ParsePostcode(code);
}

}  // namespace service
