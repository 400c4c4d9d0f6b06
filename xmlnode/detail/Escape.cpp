/*
 * Appends text and attributes to an output string in their written form. A shared loop copies
 * stretches of plain bytes and asks a small function for each byte's replacement, where an empty
 * answer means that the byte stays. The attribute rules extend the text rules by falling back on
 * them.
 */
#include "xmlnode/detail/Escape.h"

namespace xmlnode::detail {

namespace {

// Appends text with each byte that escape names replaced by what it returns.
template <class Escape> void AppendEscaped(std::string& out, std::string_view text, Escape escape)
{
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view replacement = escape(text[i]);
        if (replacement.empty())
            continue;
        // For a<b this writes a and &lt; at i = 1 and moves plain to 2; the b follows after the
        // loop.
        out.append(text.substr(plain, i - plain)).append(replacement);
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

std::string_view TextEscape(char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '\r':
        return "&#13;";
    default:
        return {};
    }
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) { AppendEscaped(out, text, TextEscape); }

void AppendEscapedAttributeText(std::string& out, std::string_view text)
{
    // A parser turns a raw line feed or tab in an attribute value into a space, so both are
    // written as references.
    AppendEscaped(out, text, [](char c) -> std::string_view {
        switch (c) {
        case '\n':
            return "&#10;";
        case '\t':
            return "&#9;";
        case '"':
            return "&quot;";
        default:
            return TextEscape(c);
        }
    });
}

void AppendQuoted(std::string& out, std::string_view text)
{
    if (text.find('"') == std::string_view::npos) {
        out.append(1, '"').append(text).append(1, '"');
    } else if (text.find('\'') == std::string_view::npos) {
        out.append(1, '\'').append(text).append(1, '\'');
    } else {
        out.append(1, '"');
        AppendEscaped(out, text, [](char c) { return c == '"' ? std::string_view("&quot;") : std::string_view(); });
        out.append(1, '"');
    }
}

void AppendAttribute(std::string& out, const Attribute& attribute)
{
    out += ' ';
    if (!attribute.prefix.empty())
        out.append(attribute.prefix).append(1, ':');
    out.append(attribute.local).append("=\"");
    for (const auto& piece : attribute.value) {
        // An entity piece holds the bare name, so e becomes &e; here. Escaping that as text would
        // lose the reference.
        if (piece.entity)
            out.append(1, '&').append(piece.text).append(1, ';');
        else
            AppendEscapedAttributeText(out, piece.text);
    }
    out += '"';
}

}  // namespace xmlnode::detail
