#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/PostcodeTable.h"
#include "service/XMLRpcFault.h"

namespace service {

// Appends text with "&", "<" and ">" written as character entities, and a carriage return as a
// character reference, which a reader's line-end handling leaves as it is.
void AppendEscaped(std::string& xml, std::string_view text);

// Whether every text of the address is UTF-8 of characters XML allows, so that a reply holding it
// is well-formed. A table that loads holds only such texts (the converter writes no other, and the
// checksum shows any change); this keeps a table written otherwise from reaching a client.
bool HoldsXMLText(const PostalAddress& address);

// A methodResponse whose one param is an array with one struct per address, members in the order
// yid, zipcode, prefecture, city, town, the three kana, then office for a business office (whose
// street goes after its town). No addresses give an empty array.
std::string WriteAddresses(const std::vector<PostalAddress>& addresses);

// A methodResponse holding a fault with faultCode and faultString.
std::string WriteFault(FaultCode code, std::string_view message);

}  // namespace service
