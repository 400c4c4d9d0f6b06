/*
 * Answers questions about one node of the document and sets its text. The view keeps no copy of
 * names or content: XMLTree::NodeOf gives the node's id, and the Document is read with it on each
 * call. TextContent for reading and SetText for writing follow one text rule, so both refuse an
 * element with mixed content. Children are found by name through childList_, which may append a
 * missing one, or through ReadChildTextOf, which only reads.
 */
#include "xmlnode/XMLNode.h"

#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"

using namespace xmlnode::detail;

namespace {

bool IsText(NodeKind kind) { return kind == NodeKind::Text || kind == NodeKind::CData; }

// These kinds hold their text themselves, so reading and setting work on the node and not on a
// child. An entity reference is left out: its text reads as empty, and setting it fails.
bool HasContent(NodeKind kind)
{
    return IsText(kind) || kind == NodeKind::Comment || kind == NodeKind::ProcessingInstruction;
}

// The only child when it is one text or CDATA node; NoNode otherwise.
NodeId SingleText(const Document& document, NodeId element)
{
    const NodeId child = document.FirstChild(element);
    // A second child of whatever kind spoils the match: an element holding "x" gives that text
    // node, one holding "x" and a comment gives NoNode.
    return child != NoNode && document.Next(child) == NoNode && IsText(document.Kind(child)) ? child : NoNode;
}

UnicodeString NameOf(const Document& document, NodeId node)
{
    switch (document.Kind(node)) {
    case NodeKind::Text:
        return u"#text";
    case NodeKind::CData:
        return u"#cdata-section";
    case NodeKind::Comment:
        return u"#comment";
    case NodeKind::Element:
        return rtl::FromUtf8(document.NameOf(node).qualified);
    case NodeKind::ProcessingInstruction:
        return rtl::FromUtf8(document.Target(node));
    case NodeKind::EntityRef:
        return rtl::FromUtf8(document.Content(node));
    default:
        return {};
    }
}

// The text rule (see IXMLNode::Text): the content that is the node's text, "" for none.
std::string_view TextContent(const Document& document, NodeId node)
{
    const NodeKind kind = document.Kind(node);
    if (HasContent(kind))
        return document.Content(node);
    // Empty elements must be answered here: SingleText gives NoNode for them too, and they would
    // then fail below as mixed content.
    if (kind != NodeKind::Element || document.FirstChild(node) == NoNode)
        return {};
    if (const NodeId text = SingleText(document, node); text != NoNode)
        return document.Content(text);
    throw EXMLDocError::NotSingleTextNode(NameOf(document, node));
}

UnicodeString TextOf(const Document& document, NodeId node) { return rtl::FromUtf8(TextContent(document, node)); }

}  // namespace

TXMLNode::TXMLNode() : childList_(*this, &XMLTree::ChildIndex, true) {}

// Also runs for views that were never bound, such as the probe in
// TXMLNodeCollection::OffersItemInterface, so Forget must accept a view without a tree.
TXMLNode::~TXMLNode() { XMLTree::Forget(*this); }

// Child classes are registered in overrides of this, not in constructors: RegisterChildNode asks
// for the bound node, which a view under construction does not have yet.
void TXMLNode::AfterConstruction() {}

TNodeType TXMLNode::NodeType() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    switch (XMLTree::DocumentOf(*this).Kind(node)) {
    case NodeKind::Element:
        return TNodeType::ntElement;
    case NodeKind::Text:
        return TNodeType::ntText;
    case NodeKind::CData:
        return TNodeType::ntCData;
    case NodeKind::EntityRef:
        return TNodeType::ntEntityRef;
    case NodeKind::ProcessingInstruction:
        return TNodeType::ntProcessingInstr;
    case NodeKind::Comment:
        return TNodeType::ntComment;
    default:
        return TNodeType::ntOther;
    }
}

UnicodeString TXMLNode::NodeName() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    return NameOf(XMLTree::DocumentOf(*this), node);
}

UnicodeString TXMLNode::LocalName() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    const Document& document = XMLTree::DocumentOf(*this);
    return document.Kind(node) == NodeKind::Element ? rtl::FromUtf8(document.NameOf(node).Local())
                                                    : NameOf(document, node);
}

UnicodeString TXMLNode::Prefix() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    const Document& document = XMLTree::DocumentOf(*this);
    return document.Kind(node) == NodeKind::Element ? rtl::FromUtf8(document.NameOf(node).Prefix()) : UnicodeString();
}

UnicodeString TXMLNode::NamespaceURI() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    return rtl::FromUtf8(NamespaceOf(XMLTree::DocumentOf(*this), node));
}

IXMLNodeListPtr TXMLNode::ChildNodes()
{
    // Called for its check alone: a detached view fails here instead of handing out a list.
    XMLTree::NodeOf(*this);
    // Shares the view's count: the list keeps its view alive as long as it is held.
    return IXMLNodeListPtr(shared_from_this(), &childList_);
}

bool TXMLNode::HasChildNodes() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    const Document& document = XMLTree::DocumentOf(*this);
    return document.Kind(node) == NodeKind::Element && document.FirstChild(node) != NoNode;
}

bool TXMLNode::IsTextElement() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    const Document& document = XMLTree::DocumentOf(*this);
    return document.Kind(node) == NodeKind::Element && SingleText(document, node) != NoNode;
}

UnicodeString TXMLNode::Text() const
{
    const NodeId node = XMLTree::NodeOf(*this);
    return TextOf(XMLTree::DocumentOf(*this), node);
}

void TXMLNode::SetText(const UnicodeString& text)
{
    const NodeId node = XMLTree::NodeOf(*this);
    XMLTree& tree = XMLTree::TreeOf(*this);
    Document& document = tree.Doc();
    std::string utf8 = rtl::ToUtf8(text);
    // Stored as a C string, as libxml2 stored it: up to the first NUL.
    utf8.resize(std::char_traits<char>::length(utf8.c_str()));
    const NodeKind kind = document.Kind(node);
    // Three outcomes: the node itself when it carries content, the only text child of an element,
    // or NoNode. NoNode still covers the empty element, which gets a new text node below, and the
    // cases that must fail.
    const NodeId target = HasContent(kind) ? node : kind == NodeKind::Element ? SingleText(document, node) : NoNode;
    if (target != NoNode) {
        // A text node's content is stored as given; no entity is parsed.
        document.SetContent(target, utf8);
        tree.SetModified(true);
        return;
    }
    if (kind != NodeKind::Element || document.FirstChild(node) != NoNode)
        throw EXMLDocError::NotSingleTextNode(NameOf(document, node));
    document.Append(node, document.NewContent(NodeKind::Text, utf8));
    // The list of children has grown, unlike in the branch above where only content changed, so
    // the tree is told of the child and not just of a modification.
    tree.ChildAppended();
}

// Only an empty text becomes Null; an element with mixed content still throws, as Text() does.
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
    return childList_.ViewOf(childList_.NodeNamed(name));
}

// NodeNamed may append the child under doNodeAutoCreate, so this read can change the document; the
// new child is empty and its text is "".
UnicodeString TXMLNode::ChildText(std::u16string_view name)
{
    const NodeId child = childList_.NodeNamed(name);
    return TextOf(XMLTree::DocumentOf(*this), child);
}

bool TXMLNode::ReadChildText(std::u16string_view name, UnicodeString& text)
{
    const NodeId node = XMLTree::NodeOf(*this);
    return ReadChildTextOf(XMLTree::DocumentOf(*this), node, name, text);
}

// When the child is missing, text keeps its former value, so callers must look at the result. A
// child that is present but empty gives true and "", and one with mixed content throws.
bool TXMLNode::ReadChildTextOf(const Document& document, NodeId node, std::u16string_view name, UnicodeString& text)
{
    const NodeId child = XMLNodeList::ChildNamed(document, node, name);
    if (child == NoNode)
        return false;
    rtl::AssignFromUtf8(text, TextContent(document, child));
    return true;
}

void TXMLNode::RegisterChildNode(std::u16string_view tagName, TXMLNodeClass childClass)
{
    XMLTree::NodeOf(*this);
    // The count covers both stores: with two inline places, the third registration has number 2
    // and sits at moreRegistrations[0].
    if (state_.registrationCount < State::InlineRegistrations) {
        auto& registration = state_.inlineRegistrations[state_.registrationCount];
        registration.tag.assign(tagName);
        registration.nodeClass = childClass;
    } else {
        state_.moreRegistrations.push_back({UnicodeString(tagName), childClass});
    }
    // Raised last, so a registration whose storing throws is not counted.
    ++state_.registrationCount;
}
