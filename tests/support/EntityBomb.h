#pragma once

#include <string>

// "Billion laughs": a document type whose entity &l9; would expand to 10^9 copies of "lol".
inline std::string EntityBombDoctype(const std::string& root)
{
    std::string doctype = "<!DOCTYPE " + root + " [<!ENTITY l0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        doctype += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy)
            doctype += "&l" + std::to_string(level - 1) + ";";
        doctype += "\">";
    }
    return doctype + "]>";
}
