/*
 * Keeps a document's nodes, texts and names in growing stores and links the nodes into a tree. The
 * New methods give nodes without a parent; Append or InsertBefore links them and Unlink takes them
 * out again. Nodes and texts lie in chunks that stay where they are when more are added, so a Node
 * reference outlasts a call to NewNode. The fields a, b and c change meaning with the kind: child
 * links and a name for elements, a place and size in the text chunks for kinds with content.
 */
#include "xmlnode/detail/Document.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace xmlnode::detail {

Document::Document()
{
    NewNode(NodeKind::Document);  // NoNode: never reached
    NewNode(NodeKind::Document);  // DocumentNode
}

NodeId Document::NewNode(NodeKind kind)
{
    if (nodeCount_ == std::numeric_limits<NodeId>::max())
        throw std::bad_alloc();
    // A chunk is added when the count reaches a multiple of 16384. Node 16385, for example, lies
    // in chunk 1 at slot 1.
    if ((nodeCount_ & (NodesPerChunk - 1)) == 0)
        nodeChunks_.push_back(std::make_unique_for_overwrite<Node[]>(NodesPerChunk));
    const NodeId node = nodeCount_++;
    At(node) = Node{NoNode, NoNode, 0, 0, 0, kind, false, false};
    return node;
}

std::pair<std::uint32_t, std::uint32_t> Document::Store(std::string_view text)
{
    if (text.empty())
        return {0, 0};
    if (text.size() > std::numeric_limits<std::uint32_t>::max()
        || textChunks_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    // A long text has a chunk of its own, so that the shared chunks waste little at their ends.
    if (text.size() > TextChunkSize / 4) {
        textChunks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        std::memcpy(textChunks_.back().get(), text.data(), text.size());
        return {static_cast<std::uint32_t>(textChunks_.size() - 1), 0};
    }
    // textUsed_ starts at the full chunk size, so the first short text makes a chunk. With 262000
    // of 262144 bytes used, a text of 200 bytes does not fit into the 144 left and opens a new
    // one.
    if (TextChunkSize - textUsed_ < text.size()) {
        textChunks_.push_back(std::make_unique_for_overwrite<char[]>(TextChunkSize));
        sharedChunk_ = static_cast<std::uint32_t>(textChunks_.size() - 1);
        textUsed_ = 0;
    }
    const auto offset = static_cast<std::uint32_t>(textUsed_);
    std::memcpy(textChunks_[sharedChunk_].get() + offset, text.data(), text.size());
    textUsed_ += text.size();
    return {sharedChunk_, offset};
}

NodeId Document::Root() const
{
    for (NodeId node = FirstChild(DocumentNode); node != NoNode; node = Next(node))
        if (Kind(node) == NodeKind::Element)
            return node;
    return NoNode;
}

std::string_view Document::Content(NodeId node) const
{
    const Node& stored = At(node);
    // An empty content has no room: it names no chunk.
    if (stored.kind == NodeKind::Element || stored.kind == NodeKind::Document || stored.kind == NodeKind::DocumentType
        || stored.c == 0)
        return {};
    const std::string_view whole(textChunks_[stored.a].get() + stored.b, stored.c);
    if (stored.kind != NodeKind::ProcessingInstruction)
        return whole;
    const auto end = whole.find('\0');
    return end == std::string_view::npos ? std::string_view() : whole.substr(end + 1);
}

std::string_view Document::Target(NodeId instruction) const
{
    const Node& stored = At(instruction);
    if (stored.c == 0)
        return {};
    const std::string_view whole(textChunks_[stored.a].get() + stored.b, stored.c);
    return whole.substr(0, whole.find('\0'));
}

const StartTagRest* Document::RestOf(NodeId element) const
{
    if (!At(element).flag)
        return nullptr;
    return &rests_.at(element);
}

NameId Document::Name(std::string_view qualified, std::size_t localStart, bool inNamespace, std::string_view uri)
{
    std::string key;
    key.reserve(qualified.size() + uri.size() + 3);
    key.append(qualified)
        .append(1, '\0')
        .append(uri)
        .append(1, static_cast<char>(localStart > 0))
        .append(1, static_cast<char>(inNamespace));
    // The id is the name's index in names_, so the map entry and the push below belong together.
    // The key's last two bytes keep a prefix apart from a colon inside a local name: a:b with
    // localStart 2 is another name than a:b with 0.
    const auto [found, added] = nameIds_.try_emplace(std::move(key), static_cast<NameId>(names_.size()));
    // The entry is built in full before the vector grows, so uri may lie in names_ itself, as it
    // does when NameInNamespaceOf passes it on.
    if (added)
        names_.push_back(
            {std::string(qualified), static_cast<std::uint32_t>(localStart), inNamespace, std::string(uri)});
    return found->second;
}

NodeId Document::NewElement(NameId name)
{
    const NodeId node = NewNode(NodeKind::Element);
    At(node).c = name;
    return node;
}

NodeId Document::NewContent(NodeKind kind, std::string_view content)
{
    const NodeId node = NewNode(kind);
    SetContent(node, content);
    return node;
}

namespace {

// An instruction's content as the tree keeps it: its target, then a NUL and its data.
std::string InstructionContent(std::string_view target, const char* data)
{
    std::string whole(target);
    // Null data leaves the NUL out, while empty data still puts it in. The data ends at its first
    // NUL.
    if (data)
        whole.append(1, '\0').append(data);
    return whole;
}

}  // namespace

NodeId Document::NewInstruction(std::string_view target, const char* data)
{
    const NodeId node = NewNode(NodeKind::ProcessingInstruction);
    // SetContent would not do here: it reads the target back from the node, which has none yet.
    Place(node, InstructionContent(target, data));
    At(node).flag = data != nullptr;
    return node;
}

StartTagRest& Document::SetRest(NodeId element)
{
    At(element).flag = true;
    return rests_[element];
}

// An instruction keeps its target before its data, with a NUL between. A text no longer than
// the one it replaces takes its room, so that setting a text again and again does not grow the
// document.
void Document::SetContent(NodeId node, std::string_view content)
{
    Node& stored = At(node);
    if (stored.kind == NodeKind::ProcessingInstruction) {
        const std::string data(content);
        Place(node, InstructionContent(Target(node), data.c_str()));
        stored.flag = true;
        return;
    }
    // c is the present length, not the room first taken: after 10 bytes are replaced by 4, a text
    // of 8 gets new room.
    if (stored.hasRoom && !content.empty() && content.size() <= stored.c) {
        std::copy(content.begin(), content.end(), textChunks_[stored.a].get() + stored.b);
        stored.c = static_cast<std::uint32_t>(content.size());
        return;
    }
    Place(node, content);
}

void Document::Place(NodeId node, std::string_view content)
{
    const auto [chunk, offset] = Store(content);
    Node& placed = At(node);
    placed.a = chunk;
    placed.b = offset;
    placed.c = static_cast<std::uint32_t>(content.size());
    placed.hasRoom = true;
}

// The child's next has to be NoNode already, since it is not set here; new and unlinked nodes meet
// this.
void Document::Append(NodeId parent, NodeId child)
{
    Node& owner = At(parent);
    At(child).parent = parent;
    if (owner.b == NoNode)
        owner.a = child;
    else
        At(owner.b).next = child;
    owner.b = child;
}

NodeId Document::Before(NodeId node) const
{
    NodeId before = At(Parent(node)).a;
    if (before == node)
        return NoNode;
    // The loop ends only on reaching node, so node must be linked under its parent.
    while (At(before).next != node)
        before = At(before).next;
    return before;
}

void Document::InsertBefore(NodeId sibling, NodeId child)
{
    const NodeId parent = Parent(sibling);
    const NodeId before = Before(sibling);
    At(child).parent = parent;
    At(child).next = sibling;
    if (before == NoNode)
        At(parent).a = child;
    else
        At(before).next = child;
}

void Document::Unlink(NodeId node)
{
    Node& owner = At(Parent(node));
    const NodeId before = Before(node);
    if (before == NoNode)
        owner.a = At(node).next;
    else
        At(before).next = At(node).next;
    // Taking B out of A, B makes A the last child; taking out an only child leaves both ends
    // NoNode.
    if (owner.b == node)
        owner.b = before;
    At(node).parent = NoNode;
    At(node).next = NoNode;
}

}  // namespace xmlnode::detail
