#pragma once

#include <cstdint>
#include <libxml/tree.h>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xmlnode/XMLNodeList.h"
#include "xmlnode/detail/XMLHandles.h"

namespace xmlnode::detail {

// The node of the document itself, parent of the root and of what stands beside it.
inline constexpr NodeId DocumentNode = 1;

enum class NodeKind : std::uint8_t {
    Document,
    Element,
    Text,
    CData,
    Comment,
    ProcessingInstruction,
    EntityRef,
    DocumentType
};

using NameId = std::uint32_t;

// An element's name as it is written (with its prefix), where its local part starts, and the
// namespace it stands in; "" when none.
struct ElementName {
    std::string qualified;
    std::uint32_t localStart = 0;
    bool inNamespace = false;
    std::string uri;

    std::string_view Local() const { return std::string_view(qualified).substr(localStart); }
    // Empty when the name has none; an element without a namespace keeps any colon in its local name.
    std::string_view Prefix() const
    {
        return localStart == 0 ? std::string_view() : std::string_view(qualified).substr(0, localStart - 1);
    }
};

// A namespace an element declares: its prefix (none for the default namespace) and URI.
struct NamespaceDeclaration {
    bool hasPrefix = false;
    std::string prefix;
    std::string uri;
};

// A piece of an attribute's value: text, or the name of an entity it refers to.
struct AttributePiece {
    bool entity = false;
    std::string text;
};

// An attribute: its prefix as written ("" for none), whether that names a namespace, its local
// name and its value.
struct Attribute {
    std::string prefix;
    bool inNamespace = false;
    std::string local;
    std::vector<AttributePiece> value;
};

// What a start tag holds beyond the name: the declarations, for finding a namespace in
// scope, the attributes, and the whole of it as the writer puts it after the name
// (" xmlns:p=\"…\" a=\"…\"").
struct StartTagRest {
    std::vector<NamespaceDeclaration> namespaces;
    std::vector<Attribute> attributes;
    std::string written;
};

// One held XML document as a compact tree: every node is 24 bytes in chunks the document
// owns, texts lie in its own text chunks, element names are interned once. Nodes are named by
// number; a removed node's room is not reused. What the tree does not hold (the declaration's
// version, encoding and standalone, and the document type with its entities) stays in a
// libxml2 document without elements, the shell, which the parser made and the writer reads.
class Document {
public:
    Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    xmlDoc* Shell() const noexcept { return shell_.get(); }
    // shell: a libxml2 document holding no element, made by the parse that built this tree.
    void Adopt(XMLDocPtr shell) noexcept { shell_ = std::move(shell); }

    NodeKind Kind(NodeId node) const { return At(node).kind; }
    NodeId Parent(NodeId node) const { return At(node).parent; }
    NodeId Next(NodeId node) const { return At(node).next; }
    // Elements and the document have children; NoNode for none.
    NodeId FirstChild(NodeId node) const { return HasChildList(node) ? At(node).a : NoNode; }
    NodeId LastChild(NodeId node) const { return HasChildList(node) ? At(node).b : NoNode; }
    // The first element among the document's children; NoNode when there is none.
    NodeId Root() const;
    const ElementName& NameOf(NodeId element) const { return names_[At(element).c]; }
    NameId NameIdOf(NodeId element) const { return At(element).c; }
    // A text's, CDATA section's or comment's content, a processing instruction's data, an
    // entity reference's name.
    std::string_view Content(NodeId node) const;
    // A processing instruction's target; whether it has data at all ("<?pi?>" has none).
    std::string_view Target(NodeId instruction) const;
    bool HasData(NodeId instruction) const { return At(instruction).flag; }
    // The element's start tag past its name; nullptr when it holds nothing more.
    const StartTagRest* RestOf(NodeId element) const;

    NameId Name(std::string_view qualified, std::size_t localStart, bool inNamespace, std::string_view uri);
    NodeId NewElement(NameId name);
    NodeId NewContent(NodeKind kind, std::string_view content);
    NodeId NewInstruction(std::string_view target, const char* data);
    StartTagRest& SetRest(NodeId element);
    void SetContent(NodeId node, std::string_view content);
    // Appends child, which has no parent, as parent's last child.
    void Append(NodeId parent, NodeId child);
    void InsertBefore(NodeId sibling, NodeId child);
    // Takes node out of its parent's children; it and its subtree stay unreachable.
    void Unlink(NodeId node);

private:
    // The child before `node` among its parent's children; NoNode when it is the first. The
    // children link forward only, so this walks them.
    NodeId Before(NodeId node) const;

    static constexpr unsigned ChunkBits = 14;
    static constexpr std::size_t NodesPerChunk = std::size_t{1} << ChunkBits;
    static constexpr std::size_t TextChunkSize = 256 * 1024;

    // Left unset until made (NewNode), so that a chunk's pages are touched only as far as
    // the document reaches.
    struct Node {
        NodeId parent;
        NodeId next;
        // Element and document: first child, last child, name. Kinds with content: the text
        // chunk, the offset in it, the size.
        std::uint32_t a;
        std::uint32_t b;
        std::uint32_t c;
        NodeKind kind;
        // Element: has a StartTagRest. Processing instruction: has data.
        bool flag;
        // A kind with content: a, b and c name its content's room in the text chunks.
        bool hasRoom;
    };
    static_assert(sizeof(Node) == 24);

    Node& At(NodeId node) { return nodeChunks_[node >> ChunkBits][node & (NodesPerChunk - 1)]; }
    const Node& At(NodeId node) const { return nodeChunks_[node >> ChunkBits][node & (NodesPerChunk - 1)]; }
    bool HasChildList(NodeId node) const
    {
        const NodeKind kind = At(node).kind;
        return kind == NodeKind::Element || kind == NodeKind::Document;
    }
    NodeId NewNode(NodeKind kind);
    // Stores content as the node's.
    void Place(NodeId node, std::string_view content);
    // Copies text into the text chunks; its chunk and offset.
    std::pair<std::uint32_t, std::uint32_t> Store(std::string_view text);

    XMLDocPtr shell_;
    std::vector<std::unique_ptr<Node[]>> nodeChunks_;
    NodeId nodeCount_ = 0;
    std::vector<std::unique_ptr<char[]>> textChunks_;
    std::size_t textUsed_ = TextChunkSize;  // in the last text chunk that is not a text's own
    std::uint32_t sharedChunk_ = 0;
    std::vector<ElementName> names_;
    std::unordered_map<std::string, NameId> nameIds_;
    std::unordered_map<NodeId, StartTagRest> rests_;
};

}  // namespace xmlnode::detail
