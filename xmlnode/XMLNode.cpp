/*
 * Reads names, namespace, text and children straight from a libxml2 node at each call, so a view
 * keeps no copy that could go stale. Methods reach the node through XMLTree::NodeOf, where a
 * detached view is refused. Reading text goes through TextContent, which settles whether a node
 * has one single text; SetText follows the same rule and then tells the tree what changed. Access
 * to a child by name goes through childList_ and may append the child, while the ReadChildText
 * functions look without creating.
 */
#include "xmlnode/XMLNode.h"

#include <libxml/tree.h>

#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"

using namespace xmlnode::detail;

namespace {

bool IsText(const xmlNode* node) { return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE; }

bool HasContent(const xmlNode* node)
{
    return IsText(node) || node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE;
}

// The only child when it is one text or CDATA node; nullptr otherwise.
xmlNode* SingleText(const xmlNode* element)
{
    xmlNode* child = element->children;
    // Two neighbouring text nodes count as two children, so an element holding text followed by
    // CDATA has no single text.
    return child && !child->next && IsText(child) ? child : nullptr;
}

UnicodeString NameOf(const xmlNode* node)
{
    switch (node->type) {
    case XML_TEXT_NODE:
        return u"#text";
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section";
    case XML_COMMENT_NODE:
        return u"#comment";
    case XML_ELEMENT_NODE:
        // An element in a default namespace has an ns without a prefix and gets its bare name,
        // with no leading colon.
        return node->ns && node->ns->prefix ? FromXML(node->ns->prefix) + u":" + FromXML(node->name)
                                            : FromXML(node->name);
    default:
        return FromXML(node->name);
    }
}

// The text rule (see IXMLNode::Text): the content that is the node's text, nullptr for none.
const xmlChar* TextContent(const xmlNode* node)
{
    // The order matters: nodes with content of their own answer first, then childless elements and
    // other node types yield no text. What is left is an element with children, which must have
    // exactly one text child or the call throws.
    if (HasContent(node))
        return node->content;
    if (node->type != XML_ELEMENT_NODE || !node->children)
        return nullptr;
    if (const xmlNode* text = SingleText(node))
        return text->content;
    throw EXMLDocError::NotSingleTextNode(NameOf(node));
}

UnicodeString TextOf(const xmlNode* node) { return FromXML(TextContent(node)); }

// TextOf(node) into text, whose storage is kept.
void AssignTextOf(UnicodeString& text, const xmlNode* node)
{
    const xmlChar* content = TextContent(node);
    // Missing content is assigned as an empty string, so a buffer reused across a walk does not
    // keep the previous node's text.
    rtl::AssignFromUtf8(text, content ? reinterpret_cast<const char*>(content) : "");
}

}  // namespace

TXMLNode::TXMLNode() : childList_(*this, &XMLTree::ChildIndex, true) {}

TXMLNode::~TXMLNode() { XMLTree::Forget(*this); }

void TXMLNode::AfterConstruction() {}

TNodeType TXMLNode::NodeType() const
{
    switch (XMLTree::NodeOf(*this)->type) {
    case XML_ELEMENT_NODE:
        return TNodeType::ntElement;
    case XML_ATTRIBUTE_NODE:
        return TNodeType::ntAttribute;
    case XML_TEXT_NODE:
        return TNodeType::ntText;
    case XML_CDATA_SECTION_NODE:
        return TNodeType::ntCData;
    case XML_ENTITY_REF_NODE:
        return TNodeType::ntEntityRef;
    case XML_PI_NODE:
        return TNodeType::ntProcessingInstr;
    case XML_COMMENT_NODE:
        return TNodeType::ntComment;
    default:
        return TNodeType::ntOther;
    }
}

UnicodeString TXMLNode::NodeName() const { return NameOf(XMLTree::NodeOf(*this)); }

UnicodeString TXMLNode::LocalName() const
{
    const xmlNode* node = XMLTree::NodeOf(*this);
    return node->type == XML_ELEMENT_NODE ? FromXML(node->name) : NameOf(node);
}

UnicodeString TXMLNode::Prefix() const
{
    const xmlNode* node = XMLTree::NodeOf(*this);
    return node->type == XML_ELEMENT_NODE && node->ns ? FromXML(node->ns->prefix) : UnicodeString();
}

UnicodeString TXMLNode::NamespaceURI() const { return rtl::FromUtf8(NamespaceOf(XMLTree::NodeOf(*this))); }

IXMLNodeListPtr TXMLNode::ChildNodes()
{
    // Called for its check alone: a detached view must fail here and not hand out a list.
    XMLTree::NodeOf(*this);
    // Shares the view's count: the list keeps its view alive as long as it is held.
    return IXMLNodeListPtr(shared_from_this(), &childList_);
}

bool TXMLNode::HasChildNodes() const
{
    const xmlNode* node = XMLTree::NodeOf(*this);
    return node->type == XML_ELEMENT_NODE && node->children;
}

bool TXMLNode::IsTextElement() const
{
    const xmlNode* node = XMLTree::NodeOf(*this);
    return node->type == XML_ELEMENT_NODE && SingleText(node);
}

UnicodeString TXMLNode::Text() const { return TextOf(XMLTree::NodeOf(*this)); }

void TXMLNode::SetText(const UnicodeString& text)
{
    xmlNode* node = XMLTree::NodeOf(*this);
    XMLTree& tree = XMLTree::TreeOf(*this);
    const std::string utf8 = rtl::ToUtf8(text);
    // A text, CDATA, comment or processing instruction node is written itself, an element through
    // its single text child. An empty element gives no target and falls through to the creation
    // below.
    xmlNode* target = HasContent(node) ? node : node->type == XML_ELEMENT_NODE ? SingleText(node) : nullptr;
    if (target) {
        // A text node's content is stored as given; no entity is parsed.
        xmlNodeSetContent(target, AsXML(utf8));
        // The child chain is the same as before, so the child indexes still hold and the modified
        // flag is enough.
        tree.SetModified(true);
        return;
    }
    // An element without children is the one case that passes; attributes, and elements with
    // several children or one that is not text, are refused before anything is changed.
    if (node->type != XML_ELEMENT_NODE || node->children)
        throw EXMLDocError::NotSingleTextNode(NameOf(node));
    xmlNode* created = xmlNewDocText(node->doc, AsXML(utf8));
    if (!created)
        throw std::bad_alloc();
    // The element has no children here, so libxml2 has no neighbouring text to merge the new node
    // into. An empty string also adds a node: HasChildNodes then turns true while GetNodeValue
    // stays Null.
    xmlAddChild(node, created);
    tree.ChildAppended();
}

xmlnode::NodeValue TXMLNode::GetNodeValue() const
{
    auto text = Text();
    if (text.empty())
        return std::nullopt;
    return text;
}

void TXMLNode::SetNodeValue(const UnicodeString& text) { SetText(text); }

void TXMLNode::SetNodeValue(int value) { SetText(IntToStr(value)); }

std::shared_ptr<TXMLNode> TXMLNode::ChildView(std::u16string_view name)
{
    // NodeNamed returns a node or throws, so ViewOf is not handed a null.
    return childList_.ViewOf(childList_.NodeNamed(name));
}

// Can change the document, as a missing child is appended under doNodeAutoCreate and then reads as
// empty.
UnicodeString TXMLNode::ChildText(std::u16string_view name) { return TextOf(childList_.NodeNamed(name)); }

bool TXMLNode::ReadChildText(std::u16string_view name, UnicodeString& text)
{
    return ReadChildTextOf(XMLTree::NodeOf(*this), name, text);
}

bool TXMLNode::ReadChildTextOf(const xmlNode* node, std::u16string_view name, UnicodeString& text)
{
    const xmlNode* child = XMLNodeList::ChildNamed(node, name);
    // The caller's text is left untouched when the child is missing, so the result has to be
    // tested before text is used.
    if (!child)
        return false;
    AssignTextOf(text, child);
    return true;
}

void TXMLNode::RegisterChildNode(std::u16string_view tagName, TXMLNodeClass childClass)
{
    // The view must already be bound to its node, which makes AfterConstruction the earliest place
    // to register and rules out a constructor.
    XMLTree::NodeOf(*this);
    if (state_.registrationCount < State::InlineRegistrations) {
        auto& registration = state_.inlineRegistrations[state_.registrationCount];
        registration.tag.assign(tagName);
        registration.nodeClass = childClass;
    } else {
        state_.moreRegistrations.push_back({UnicodeString(tagName), childClass});
    }
    // Counts both stores together: after three registrations it is 3, with two kept inline and one
    // in the vector.
    ++state_.registrationCount;
}
