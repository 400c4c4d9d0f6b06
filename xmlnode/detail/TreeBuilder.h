#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <libxml/parser.h>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "xmlnode/detail/Document.h"

namespace xmlnode::detail {

// Builds a Document from the SAX2 events of one parse on a context, in place of libxml2's own
// tree: installs its handlers on the context's SAX handler, which stays libxml2's for what only
// the shell keeps (the document type, entity declarations) and for the parses of entity
// contents that libxml2 makes on contexts of their own. Text is kept as the parser gives it,
// blanks included, adjacent pieces joined into one node as libxml2 joins them; the bounds the
// tree builder enforced are counted here.
class TreeBuilder {
public:
    // libxml2's bounds on its own tree, enforced here with its texts: a text node past
    // MaxTextSize bytes ends the parse as its tree builder ends it, and an element inside
    // MaxOpenElements open ones is refused.
    static constexpr std::size_t MaxTextSize = 10'000'000;
    static constexpr std::size_t MaxOpenElements = 256;

    // A parse this builder refused itself: libxml2's text and the line.
    struct Refusal {
        std::string message;
        int line = 0;
        // Whether it stands before libxml2's own error, which the refusal then caused.
        bool first = false;
    };

    TreeBuilder(xmlParserCtxt* ctxt, Document& document);
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;

    const std::optional<Refusal>& Refused() const noexcept { return refusal_; }
    // Rethrows what a handler could not throw across the parser (an allocation failure).
    void RethrowFailure() const;

private:
    struct NameKey {
        const xmlChar* local;
        const xmlChar* prefix;
        const xmlChar* uri;
        bool operator==(const NameKey&) const = default;
    };
    struct NameKeyHash {
        std::size_t operator()(const NameKey& key) const noexcept;
    };

    // The builder of the parse ctx belongs to; nullptr for the parse of an entity's content.
    static TreeBuilder* Of(void* ctx);
    // Runs step, keeping what it throws and stopping the parse.
    template <class Step> void Guarded(Step step) noexcept;

    static void EndDocument(void* ctx);
    static void InternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId);
    static void StartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
        int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
        const xmlChar** attributes);
    static void EndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri);
    static void Characters(void* ctx, const xmlChar* text, int length);
    static void CDataBlock(void* ctx, const xmlChar* text, int length);
    static void Comment(void* ctx, const xmlChar* text);
    static void Instruction(void* ctx, const xmlChar* target, const xmlChar* data);
    static void Reference(void* ctx, const xmlChar* name);

    void Open(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
        const xmlChar** namespaces, int attributeCount, const xmlChar** attributes);
    // Text or CDATA: joined to the node gathered last when that is of the same kind.
    void Gather(NodeKind kind, const xmlChar* text, std::size_t length);
    // Stores the text gathered in pieces in its node; the next text starts a node of its own.
    void EndText();
    void AddChild(NodeId child);
    NameId ElementNameOf(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri);
    Attribute AttributeOf(
        const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, const xmlChar* value, const xmlChar* end) const;
    void Refuse(const char* message, bool first);

    xmlParserCtxt* ctxt_;
    Document& document_;
    // The open elements, the document at the bottom.
    std::vector<NodeId> open_{DocumentNode};
    NodeId text_ = NoNode;
    NodeKind textKind_ = NodeKind::Text;
    // The text of text_ once it comes in more than one piece.
    bool gathering_ = false;
    std::string gathered_;
    std::unordered_map<NameKey, NameId, NameKeyHash> names_;
    struct NameSlot {
        NameKey key{};
        NameId name = 0;
        bool known = false;
    };
    std::array<NameSlot, 64> nameSlots_{};
    std::optional<Refusal> refusal_;
    std::exception_ptr failure_;
};

}  // namespace xmlnode::detail
