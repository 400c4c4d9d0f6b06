#pragma once

#include <string>
#include <string_view>

#include "tests/support/TempDir.h"
#include "xmlnode/XMLDocument.h"

// A document loaded from a literal written to "doc.xml" in a fresh directory.
struct LoadedXML {
    explicit LoadedXML(std::string_view bytes, TXMLDocOptions options = {doNodeAutoCreate, doAutoSave})
    {
        dir.Write("doc.xml", bytes);
        doc.Options = options;
        doc.LoadFromFile(Name());
    }
    UnicodeString Name() const { return rtl::FromUtf8((dir / "doc.xml").string()); }
    std::string File() const { return dir.Read("doc.xml"); }
    // What the document would be written as, without touching doc.xml.
    std::string Saved()
    {
        const auto copy = rtl::FromUtf8((dir / "copy.xml").string());
        doc.SaveToFile(copy);
        return ReadFile(rtl::ToUtf8(copy));
    }

    TempDir dir;
    TXMLDocument doc;
};
