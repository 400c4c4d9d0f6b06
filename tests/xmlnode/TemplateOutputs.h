#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "rtl/Exceptions.h"
#include "tests/xmlnode/LoadedXML.h"
#include "xmlnode/XMLNode.h"

// What the layer makes of one template file: the bytes saved as it was loaded, the text XML()
// shows of it (as UTF-8), and the bytes saved once the prepare command's path
// methodCall/params/param/value/string holds "1010047" (none when that step is refused).
struct TemplateOutputs {
    std::string saved;
    std::string text;
    std::optional<std::string> prepared;
};

inline TemplateOutputs OutputsOf(const std::filesystem::path& file)
{
    LoadedXML xml(ReadFile(file));
    TemplateOutputs outputs{xml.Saved(), rtl::ToUtf8(xml.doc.XML()), std::nullopt};
    try {
        IXMLNodePtr node = xml.doc.DocumentElement();
        for (const char16_t* step : {u"params", u"param", u"value", u"string"})
            node = node->ChildNodes()->Nodes(step);
        node->SetText(u"1010047");
        outputs.prepared = xml.Saved();
    } catch (const EXMLDocError&) {
    }
    return outputs;
}
