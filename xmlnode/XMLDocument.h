#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "xmlnode/XMLDocOptions.h"
#include "xmlnode/XMLIntf.h"

namespace xmlnode::detail {
class XMLTree;
}  // namespace xmlnode::detail

class TXMLDocument : public IXMLDocument {
public:
    TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;
    // Closes the held document, auto-saving it when the options say so; a failing save is
    // dropped, as nothing can report it here.
    ~TXMLDocument() override;

    TXMLDocOptions Options{doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl};
    // Kept for the form; no effect here: libxml2 is the only DOM there is.
    UnicodeString DOMVendorDesc = u"MSXML";

    void LoadFromFile(const UnicodeString& fileName) override;
    void SaveToFile(const UnicodeString& fileName) override;
    UnicodeString XML() const override;
    bool Active() const override;
    void SetActive(bool active) override;
    UnicodeString FileName() const override;
    bool Modified() const override;
    void DiscardChanges() override;
    IXMLNodePtr DocumentElement() override;
    IXMLNodePtr GetDocBinding(
        const UnicodeString& tagName, TXMLNodeClass nodeClass, const UnicodeString& namespaceURI) override;

private:
    void Close();
    xmlnode::detail::XMLTree& Tree() const;

    UnicodeString fileName_;
    // Root bindings asked for so far (tag, class); the first whose tag names the root wins.
    std::vector<std::pair<UnicodeString, TXMLNodeClass>> docBindings_;
    std::unique_ptr<xmlnode::detail::XMLTree> tree_;
};
