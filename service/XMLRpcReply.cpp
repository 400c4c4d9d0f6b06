/*
 * Writes XML-RPC responses as text: an array of address structs, or a fault. WriteAddresses() and
 * WriteFault() lay down the outer elements, and the values inside go through AppendMember(), which
 * escapes them with AppendEscaped(). Escaping covers markup and carriage returns only; whether an
 * address holds characters XML allows at all is a separate question, which HoldsXMLText() answers
 * and the writers do not ask.
 */
#include "service/XMLRpcReply.h"

#include <algorithm>
#include <initializer_list>

#include "service/Utf8Sequence.h"

namespace service {
namespace {

constexpr std::string_view Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// The member's value is the texts one after the other.
void AppendMember(
    std::string& xml, std::string_view name, std::string_view type, std::initializer_list<std::string_view> texts)
{
    xml += "        <member><name>";
    AppendEscaped(xml, name);
    xml += "</name><value><";
    // Unlike name and texts, the type goes out unescaped, so it must be a plain element name.
    xml += type;
    xml += '>';
    for (const auto text : texts)
        AppendEscaped(xml, text);
    xml += "</";
    xml += type;
    xml += "></value></member>\n";
}

void AppendAddress(std::string& xml, const PostalAddress& address)
{
    xml += "      <value><struct>\n";
    // The temporary string lives until the end of this statement, so the view of it in the list is
    // good throughout the call.
    AppendMember(xml, "yid", "int", {std::to_string(address.yid)});
    AppendMember(xml, "zipcode", "string", {address.zipcode});
    AppendMember(xml, "prefecture", "string", {address.prefecture});
    AppendMember(xml, "city", "string", {address.city});
    // Town and street share one member, joined with nothing between them.
    AppendMember(xml, "town", "string", {address.town, address.street});
    AppendMember(xml, "prefecture_kana", "string", {address.prefecture_kana});
    AppendMember(xml, "city_kana", "string", {address.city_kana});
    AppendMember(xml, "town_kana", "string", {address.town_kana});
    // Only this member is left out when empty; the others are written with an empty value.
    if (!address.office.empty())
        AppendMember(xml, "office", "string", {address.office});
    xml += "      </struct></value>\n";
}

// UTF-8 of XML's characters: no control character but tab, line feed and carriage return, and
// neither U+FFFE nor U+FFFF.
bool IsXMLText(std::string_view text)
{
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = byte(at);
        if (lead >= 0x20 && lead < 0x80) {
            ++at;
            continue;
        }
        if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r')
            return false;
        // The lines above have dealt with the other ASCII bytes, so a lead below 0x80 is a tab,
        // line feed or carriage return here. Four bytes are the longest sequence there is.
        const std::size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(text.substr(at, 4));
        // U+FFFE is EF BF BE and U+FFFF is EF BF BF; masking the last bit makes one test of both.
        // The length is tested first: a nonzero one for lead EF means that the two bytes after it
        // exist.
        if (length == 0 || (lead == 0xEF && byte(at + 1) == 0xBF && (byte(at + 2) & 0xFE) == 0xBE))
            return false;
        at += length;
    }
    return true;
}

}  // namespace

// Covers the text fields; yid is left out because it is written as a number. A text field added to
// the reply belongs in this list too.
bool HoldsXMLText(const PostalAddress& address)
{
    return std::ranges::all_of(
        std::initializer_list<std::string_view>{address.zipcode, address.prefecture, address.city, address.town,
            address.street, address.office, address.prefecture_kana, address.city_kana, address.town_kana},
        IsXMLText);
}

void AppendEscaped(std::string& xml, std::string_view text)
{
    // A parser turns a bare carriage return into a line feed, so it is sent as a character
    // reference to arrive unchanged. Escaping '>' keeps "]]>", which XML forbids in text, from
    // appearing.
    constexpr std::string_view Special = "&<>\r";
    // Each turn copies the run before a special character, writes its replacement and drops both
    // from the view: "a<b" gives "a", then "&lt;", and leaves "b" for the append after the loop.
    for (auto special = text.find_first_of(Special); special != std::string_view::npos;
         special = text.find_first_of(Special)) {
        xml += text.substr(0, special);
        switch (text[special]) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        default:
            xml += "&#13;";
        }
        text.remove_prefix(special + 1);
    }
    xml += text;
}

// No addresses give a normal response with an empty array, not a fault.
std::string WriteAddresses(const std::vector<PostalAddress>& addresses)
{
    std::string xml;
    // About what one address takes, so that the text grows once or not at all.
    xml.reserve(Declaration.size() + 128 + 1024 * addresses.size());
    xml += Declaration;
    xml += "<methodResponse>\n<params>\n<param>\n<value><array><data>\n";
    for (const auto& address : addresses)
        AppendAddress(xml, address);
    xml += "</data></array></value>\n</param>\n</params>\n</methodResponse>\n";
    return xml;
}

std::string WriteFault(FaultCode code, std::string_view message)
{
    std::string xml(Declaration);
    xml += "<methodResponse>\n<fault>\n<value><struct>\n";
    // The code goes out as its number, so NotWellFormed is written as -32700.
    AppendMember(xml, "faultCode", "int", {std::to_string(static_cast<int>(code))});
    AppendMember(xml, "faultString", "string", {message});
    xml += "</struct></value>\n</fault>\n</methodResponse>\n";
    return xml;
}

}  // namespace service
