#pragma once

#include <memory>
#include <optional>

#include "rtl/Exceptions.h"
#include "rtl/UnicodeString.h"

class IXMLNode;
class IXMLNodeList;
class IXMLNodeCollection;
class TXMLNode;

// Counted interface references: the last one to go releases its view. A reference that
// outlives its document stays safe to hold; using it throws EXMLDocError.
using IXMLNodePtr = std::shared_ptr<IXMLNode>;
using IXMLNodeListPtr = std::shared_ptr<IXMLNodeList>;
using IXMLNodeCollectionPtr = std::shared_ptr<IXMLNodeCollection>;

// How a typed view is made: a function that creates an unbound instance of the class.
using TXMLNodeClass = std::shared_ptr<TXMLNode> (*)();

namespace xmlnode {

// A node's value: its text, or Null (nullopt) when the text is empty.
using NodeValue = std::optional<UnicodeString>;

}  // namespace xmlnode

enum class TNodeType { ntElement, ntAttribute, ntText, ntCData, ntEntityRef, ntProcessingInstr, ntComment, ntOther };

class IXMLNode {
public:
    virtual ~IXMLNode() = default;

    virtual TNodeType NodeType() const = 0;
    virtual UnicodeString NodeName() const = 0;  // with prefix
    virtual UnicodeString LocalName() const = 0;
    virtual UnicodeString Prefix() const = 0;
    virtual UnicodeString NamespaceURI() const = 0;

    // The element's children in document order, text and comments included.
    virtual IXMLNodeListPtr ChildNodes() = 0;
    virtual bool HasChildNodes() const = 0;
    // True when the only child is one text or CDATA node.
    virtual bool IsTextElement() const = 0;

    // Empty without children; the only child's text when that is text or CDATA;
    // otherwise EXMLDocError naming the element.
    virtual UnicodeString Text() const = 0;
    // Same rule: replaces that text, or adds it to an empty element. The document changes.
    virtual void SetText(const UnicodeString& text) = 0;

    virtual xmlnode::NodeValue GetNodeValue() const = 0;
    virtual void SetNodeValue(const UnicodeString& text) = 0;
    // Stored as decimal text: leading '-' when negative, no grouping.
    virtual void SetNodeValue(int value) = 0;
};

class IXMLNodeList {
public:
    virtual ~IXMLNodeList() = default;

    virtual int Count() const = 0;
    // EListError with the index when it is not in [0, Count()).
    virtual IXMLNodePtr Get(int index) = 0;
    // The first child whose node name or local name is the name (letter case counting) and,
    // when the parent has a namespace, whose namespace is the parent's (ignoring case).
    // A missing child is appended last, in the parent's prefix and namespace, when the
    // document's options say doNodeAutoCreate; otherwise EXMLDocError.
    virtual IXMLNodePtr Nodes(const UnicodeString& name) = 0;
    // As Nodes, but nullptr for a missing child, and nothing is created.
    virtual IXMLNodePtr FindNode(const UnicodeString& name) = 0;
    // -1 when the node is not in the list.
    virtual int IndexOf(const IXMLNodePtr& node) = 0;
};

// A list of like children: the items are the children whose local name is the item tag
// and whose view offers the item interface, counted from 0 in document order.
class IXMLNodeCollection : public virtual IXMLNode {
public:
    virtual int Count() = 0;
    virtual IXMLNodePtr Nodes(int index) = 0;  // EListError outside the items
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual int Remove(const IXMLNodePtr& node) = 0;  // the index it had, -1 if not an item
};

class IXMLDocument {
public:
    virtual ~IXMLDocument() = default;

    // Closes the held document, takes the name, then parses the file. On failure
    // (EDOMParseError) no document is held.
    virtual void LoadFromFile(const UnicodeString& fileName) = 0;
    // Writes the document in the encoding it declares; it is then unchanged.
    virtual void SaveToFile(const UnicodeString& fileName) = 0;
    // The serialisation as one text, every line ending CR LF.
    virtual UnicodeString XML() const = 0;

    virtual bool Active() const = 0;
    // false closes the held document (auto-saving it when the options say so).
    virtual void SetActive(bool active) = 0;
    virtual UnicodeString FileName() const = 0;
    virtual bool Modified() const = 0;
    // Forgets pending changes: the document stays as it is in memory, but closing it
    // writes nothing.
    virtual void DiscardChanges() = 0;

    virtual IXMLNodePtr DocumentElement() = 0;
    // The root element, created with tagName when there is none, viewed as nodeClass when
    // its node name or local name is tagName; otherwise as a plain node.
    virtual IXMLNodePtr GetDocBinding(
        const UnicodeString& tagName, TXMLNodeClass nodeClass, const UnicodeString& namespaceURI)
        = 0;
};

namespace xmlnode {

// The cast that typed accessors use: EIntfCastError when the node's view does not offer I.
template <class I> std::shared_ptr<I> InterfaceCast(const IXMLNodePtr& node)
{
    auto typed = std::dynamic_pointer_cast<I>(node);
    if (!typed)
        throw EIntfCastError();
    return typed;
}

}  // namespace xmlnode
