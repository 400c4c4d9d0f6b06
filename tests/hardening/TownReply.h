#pragma once

#include <string>

// A reply of one member, "town", whose text is text, after prolog (a declaration, a DOCTYPE or
// nothing).
inline std::string TownReply(const std::string& prolog, const std::string& text)
{
    return prolog
        + "<methodResponse><params><param><value><array><data><value><struct><member><name>town</name>"
          "<value><string>"
        + text
        + "</string></value></member></struct></value></data></array></value></param>"
          "</params></methodResponse>";
}
