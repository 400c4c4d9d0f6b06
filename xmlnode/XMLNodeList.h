#pragma once

#include <vector>

#include "XMLDoc.h"

// A list over one element's nodes: its children, or its collection items. The entries come
// from the owner's index, taken afresh on each call so that changes show at once.
class XMLNodeList : public IXMLNodeList {
public:
    using Index = const std::vector<_xmlNode*>& (*)(TXMLNode& owner);

    // allChildren: the list holds every child of the element (not its collection items), so
    // Nodes() appends a missing child, and lookups by name walk the child chain itself.
    XMLNodeList(std::shared_ptr<TXMLNode> owner, Index index, bool allChildren);

    int Count() const override;
    IXMLNodePtr Get(int index) override;
    IXMLNodePtr Nodes(const UnicodeString& name) override;
    IXMLNodePtr FindNode(const UnicodeString& name) override;
    int IndexOf(const IXMLNodePtr& node) override;

private:
    _xmlNode* Find(const UnicodeString& name) const;
    IXMLNodePtr ViewOf(_xmlNode* node) const;

    std::shared_ptr<TXMLNode> owner_;
    Index index_;
    bool allChildren_;
};
