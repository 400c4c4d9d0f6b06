#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "XMLIntf.h"
#include "XMLNodeList.h"

struct _xmlNode;
struct NodeIndex;
class TXMLNode;
class XMLTree;

// How a typed view is made: a function that creates an unbound instance of the class.
using TXMLNodeClass = std::shared_ptr<TXMLNode> (*)();

template <class T>
TXMLNodeClass NodeClass()
{
    return []() -> std::shared_ptr<TXMLNode> { return std::make_shared<T>(); };
}

// The view of one node. Views are created, bound and kept by the document; callers only
// ever hold counted references to them.
class TXMLNode : public virtual IXMLNode, public std::enable_shared_from_this<TXMLNode> {
public:
    TXMLNode();
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;
    ~TXMLNode() override;

    // Runs once, right after the document has created the view and bound it to its node.
    virtual void AfterConstruction();

    TNodeType NodeType() const override;
    UnicodeString NodeName() const override;
    UnicodeString LocalName() const override;
    UnicodeString Prefix() const override;
    UnicodeString NamespaceURI() const override;
    IXMLNodeListPtr ChildNodes() override;
    bool HasChildNodes() const override;
    bool IsTextElement() const override;
    UnicodeString Text() const override;
    void SetText(const UnicodeString& text) override;
    NodeValue GetNodeValue() const override;
    void SetNodeValue(const UnicodeString& text) override;
    void SetNodeValue(int value) override;

protected:
    // Children of this element named tagName, in this element's namespace, are viewed as
    // childClass; the first matching registration wins.
    void RegisterChildNode(const UnicodeString& tagName, TXMLNodeClass childClass);

private:
    friend class XMLTree;
    // What a view knows about itself, held in the view so that making one takes a single
    // allocation. node and tree are null once the view is detached (its node removed, or
    // its document closed); every operation checks that first.
    struct State {
        struct Registration {
            std::string tag;  // UTF-8, as libxml2 names nodes
            TXMLNodeClass nodeClass;
            std::string namespaceURI;
        };

        _xmlNode* node = nullptr;
        XMLTree* tree = nullptr;
        TXMLNodeClass nodeClass = nullptr;  // the class the view was created as; nullptr: plain
        std::vector<Registration> registrations;
        // Indexes of the element's children and of its collection items.
        std::unique_ptr<NodeIndex> children;
        std::unique_ptr<NodeIndex> items;
    };
    State state_;
    // What ChildNodes() hands out: a list held in the view costs no allocation per call.
    XMLNodeList childList_;
};

// The view of an element that holds a list of like children (see IXMLNodeCollection).
class TXMLNodeCollection : public TXMLNode, public virtual IXMLNodeCollection {
public:
    TXMLNodeCollection();
    ~TXMLNodeCollection() override;

    // Takes the item namespace from the element's own namespace.
    void AfterConstruction() override;

    int Count() override;
    IXMLNodePtr Nodes(int index) override;
    void Clear() override;
    void Delete(int index) override;
    int Remove(const IXMLNodePtr& node) override;

protected:
    void SetItemTag(const UnicodeString& tagName);
    template <class I>
    void SetItemInterface()
    {
        SetItemFilter([](const IXMLNode& node) { return dynamic_cast<const I*>(&node) != nullptr; });
    }
    // The items, in document order.
    IXMLNodeListPtr List();
    // A new, empty item element: appended after all children for index -1, otherwise
    // inserted at that child position (EListError outside [0, child count]).
    IXMLNodePtr AddItem(int index);

private:
    void SetItemFilter(bool (*offersItemInterface)(const IXMLNode&));
    // The items' nodes, indexed in one pass until the element's children change.
    static const std::vector<_xmlNode*>& ItemIndex(TXMLNode& collection);
    bool OffersItemInterface(TXMLNodeClass nodeClass);
    _xmlNode* ItemAt(int index);
    struct Items;
    std::unique_ptr<Items> items_;
};

enum TXMLDocOption : unsigned {
    doNodeAutoCreate = 1u << 0,
    doNodeAutoIndent = 1u << 1,
    doAttrNull = 1u << 2,
    doAutoPrefix = 1u << 3,
    doNamespaceDecl = 1u << 4,
    doAutoSave = 1u << 5,
};

class TXMLDocOptions {
public:
    constexpr TXMLDocOptions(std::initializer_list<TXMLDocOption> options)
    {
        for (const auto option : options)
            bits_ |= option;
    }
    constexpr bool Contains(TXMLDocOption option) const { return (bits_ & option) != 0; }
    constexpr bool operator==(const TXMLDocOptions&) const = default;

private:
    unsigned bits_ = 0;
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
    virtual IXMLNodePtr GetDocBinding(const UnicodeString& tagName, TXMLNodeClass nodeClass,
        const UnicodeString& namespaceURI) = 0;
};

class TXMLDocument : public IXMLDocument {
public:
    TXMLDocument();
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;
    // Closes the held document, auto-saving it when the options say so; a failing save is
    // dropped, as nothing can report it here.
    ~TXMLDocument() override;

    TXMLDocOptions Options{doNodeAutoCreate, doAttrNull, doAutoPrefix, doNamespaceDecl};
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
    IXMLNodePtr GetDocBinding(const UnicodeString& tagName, TXMLNodeClass nodeClass,
        const UnicodeString& namespaceURI) override;

private:
    void Close();
    XMLTree& Tree() const;

    UnicodeString fileName_;
    // Root bindings asked for so far (tag, class); the first whose tag names the root wins.
    std::vector<std::pair<UnicodeString, TXMLNodeClass>> docBindings_;
    std::unique_ptr<XMLTree> tree_;
};
