/*
 * Turns the SAX2 events of one libxml2 parse into nodes of a Document. The constructor puts static
 * handlers on the context and leaves the builder in its _private field, from where Of finds it
 * again for each event. A handler does its work inside Guarded, so no exception reaches libxml2's
 * C code, and RethrowFailure gives it back after the parse. New nodes go under the top of open_,
 * while text_ remembers the text node that the next piece may still join. A handler that ends a
 * run of text therefore calls EndText before it changes the tree.
 */
#include "xmlnode/detail/TreeBuilder.h"

#include <cstdint>
#include <cstring>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <string_view>

#include "xmlnode/detail/Escape.h"

namespace xmlnode::detail {

namespace {

// Null becomes an empty view, so a caller that must tell missing from empty tests the pointer
// itself.
std::string_view View(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// For text that ends at a pointer, not at a null byte; end is one past the last byte.
std::string_view View(const xmlChar* begin, const xmlChar* end)
{
    return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

// The UTF-8 of a character reference's value.
void AppendCharacter(std::string& out, unsigned value)
{
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        // Two bytes carry 5 and 6 bits: 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x20AC gives E2 82 AC.
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        // Four bytes carry 3, 6, 6 and 6 bits: 0x1F600 gives F0 9F 98 80.
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// The value of "&#…;" or "&#x…;" at the start of reference; 0, as libxml2 takes a bad digit.
unsigned CharacterValue(std::string_view digits, bool hex)
{
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : hex && c >= 'a' && c <= 'f'      ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F'      ? c - 'A' + 10
                                               : -1;
        // Tested before the multiplication, so what is multiplied is at most 0x10FFFF and the
        // result fits in 32 bits however many digits follow.
        if (digit < 0 || value > 0x10FFFF)
            return 0;
        // Decimal "65" goes 0, 6, 65; hexadecimal "41" goes 0, 4, 65.
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace

std::size_t TreeBuilder::NameKeyHash::operator()(const NameKey& key) const noexcept
{
    // The addresses are hashed, not the characters. Strings that start within the same eight bytes
    // give the same bits here, and the comparison of the keys then tells them apart.
    const auto bits = [](const xmlChar* text) { return reinterpret_cast<std::uintptr_t>(text) >> 3; };
    return bits(key.local) ^ (bits(key.prefix) * 31) ^ (bits(key.uri) * 131);
}

TreeBuilder::TreeBuilder(xmlParserCtxt* ctxt, Document& document) : ctxt_(ctxt), document_(document)
{
    // Only the handlers set below change; the others on the context, such as its error and
    // resolver functions, stay as they were. This has to happen before the parse starts.
    xmlSAXHandler& sax = *ctxt->sax;
    sax.endDocument = EndDocument;
    sax.internalSubset = InternalSubset;
    sax.startElementNs = StartElement;
    sax.endElementNs = EndElement;
    sax.characters = Characters;
    // Blanks that libxml2 reports as ignorable take the same way as other text, so they stay in
    // the tree.
    sax.ignorableWhitespace = Characters;
    sax.cdataBlock = CDataBlock;
    sax.comment = Comment;
    sax.processingInstruction = Instruction;
    sax.reference = Reference;
    // The context now holds this object's address, so the builder must stay in place until the
    // parse is over.
    ctxt->_private = this;
}

void TreeBuilder::RethrowFailure() const
{
    // Meant for after the parse, when no C frame of libxml2 lies between here and the caller.
    // Without a kept exception it does nothing.
    if (failure_)
        std::rethrow_exception(failure_);
}

// A parse of an entity's content runs on a context of its own that shares the handlers and
// _private: there libxml2's handlers build the entity's nodes, as in its own tree.
TreeBuilder* TreeBuilder::Of(void* ctx)
{
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    auto* builder = static_cast<TreeBuilder*>(ctxt->_private);
    return builder && builder->ctxt_ == ctxt ? builder : nullptr;
}

template <class Step> void TreeBuilder::Guarded(Step step) noexcept
{
    try {
        step();
    } catch (...) {
        failure_ = std::current_exception();
        // With wellFormed cleared the read hands back no document, and stopping the parser keeps
        // further events from working on a half-built tree.
        ctxt_->wellFormed = 0;
        xmlStopParser(ctxt_);
    }
}

void TreeBuilder::Refuse(const char* message, bool first)
{
    // The first refusal stands: a later one would only follow from it. The line is 0 when the
    // context has no input left.
    if (!refusal_)
        refusal_ = Refusal{message, ctxt_->input ? ctxt_->input->line : 0, first};
}

void TreeBuilder::EndDocument(void* ctx)
{
    // Pieces still gathered reach their node before libxml2 finishes its own document.
    if (auto* builder = Of(ctx))
        builder->Guarded([&] { builder->EndText(); });
    xmlSAX2EndDocument(ctx);
}

// The document type stays libxml2's, in the shell; the tree marks where it stands.
void TreeBuilder::InternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    // libxml2 goes first, because the test below looks for the intSubset that this call creates.
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
    auto* builder = Of(ctx);
    if (builder && static_cast<xmlParserCtxt*>(ctx)->myDoc && static_cast<xmlParserCtxt*>(ctx)->myDoc->intSubset)
        builder->Guarded([&] { builder->AddChild(builder->document_.NewContent(NodeKind::DocumentType, {})); });
}

void TreeBuilder::StartElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri,
    int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount, const xmlChar** attributes)
{
    auto* builder = Of(ctx);
    if (!builder) {
        xmlSAX2StartElementNs(
            ctx, local, prefix, uri, namespaceCount, namespaces, attributeCount, defaultedCount, attributes);
        return;
    }
    // Attributes defaulted from the document type are left out, as they are without DTDATTR.
    builder->Guarded([&] {
        // The count includes the defaulted attributes, which stand last in the array: of 3 with 1
        // defaulted, the first 2 are read.
        builder->Open(local, prefix, uri, namespaceCount, namespaces, attributeCount - defaultedCount, attributes);
    });
}

void TreeBuilder::EndElement(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri)
{
    auto* builder = Of(ctx);
    if (!builder) {
        xmlSAX2EndElementNs(ctx, local, prefix, uri);
        return;
    }
    builder->Guarded([&] {
        // Text is stored before the pop. The document entry is never popped, so open_ is not empty
        // at any time.
        builder->EndText();
        if (builder->open_.size() > 1)
            builder->open_.pop_back();
    });
}

void TreeBuilder::Characters(void* ctx, const xmlChar* text, int length)
{
    auto* builder = Of(ctx);
    if (!builder) {
        xmlSAX2Characters(ctx, text, length);
        return;
    }
    builder->Guarded([&] { builder->Gather(NodeKind::Text, text, static_cast<std::size_t>(length)); });
}

void TreeBuilder::CDataBlock(void* ctx, const xmlChar* text, int length)
{
    auto* builder = Of(ctx);
    if (!builder) {
        xmlSAX2CDataBlock(ctx, text, length);
        return;
    }
    builder->Guarded([&] { builder->Gather(NodeKind::CData, text, static_cast<std::size_t>(length)); });
}

// Inside the document type a comment or instruction belongs to it, in the shell.
void TreeBuilder::Comment(void* ctx, const xmlChar* text)
{
    auto* builder = Of(ctx);
    // inSubset is nonzero while the parser is within the document type.
    if (!builder || static_cast<xmlParserCtxt*>(ctx)->inSubset != 0) {
        xmlSAX2Comment(ctx, text);
        return;
    }
    builder->Guarded([&] {
        builder->EndText();
        builder->AddChild(builder->document_.NewContent(NodeKind::Comment, View(text)));
    });
}

void TreeBuilder::Instruction(void* ctx, const xmlChar* target, const xmlChar* data)
{
    auto* builder = Of(ctx);
    if (!builder || static_cast<xmlParserCtxt*>(ctx)->inSubset != 0) {
        xmlSAX2ProcessingInstruction(ctx, target, data);
        return;
    }
    builder->Guarded([&] {
        builder->EndText();
        // View would make missing data look like empty data, so a null is passed on as null.
        builder->AddChild(
            builder->document_.NewInstruction(View(target), data ? reinterpret_cast<const char*>(data) : nullptr));
    });
}

void TreeBuilder::Reference(void* ctx, const xmlChar* name)
{
    auto* builder = Of(ctx);
    if (!builder) {
        xmlSAX2Reference(ctx, name);
        return;
    }
    builder->Guarded([&] {
        // Ends the text in front of the reference, so "a&x;b" becomes three children: a text, a
        // reference and a text. Outside the root no node is made.
        builder->EndText();
        if (builder->open_.size() > 1)
            builder->AddChild(builder->document_.NewContent(NodeKind::EntityRef, View(name)));
    });
}

void TreeBuilder::AddChild(NodeId child) { document_.Append(open_.back(), child); }

void TreeBuilder::Gather(NodeKind kind, const xmlChar* text, std::size_t length)
{
    // Outside the root libxml2 keeps no text.
    if (open_.size() == 1)
        return;
    const std::string_view piece(reinterpret_cast<const char*>(text), length);
    // text_ is still set only when no other node or end tag came since, as those handlers call
    // EndText. The new piece then directly follows the old one.
    if (text_ != NoNode && textKind_ == kind) {
        if (!gathering_) {
            // The first piece lies in the document already, so it is copied out once and later
            // pieces are added to the copy.
            gathered_.assign(document_.Content(text_));
            gathering_ = true;
        }
        // Checked before the append: 9,999,990 bytes gathered and 20 more make 10,000,010, which
        // is refused, while a sum of exactly 10,000,000 passes.
        if (kind == NodeKind::Text && gathered_.size() + length > MaxTextSize) {
            // As libxml2's tree builder ends it: the parse stops where it stands, and the
            // parser reports what it then finds.
            Refuse("xmlSAX2Characters: huge text node", false);
            // wellFormed is not touched here. If libxml2 still returns a document, ParseDocument
            // throws this refusal; if not, it throws libxml2's own error, since first is false.
            ctxt_->errNo = XML_ERR_NO_MEMORY;
            ctxt_->instate = XML_PARSER_EOF;
            ctxt_->disableSAX = 1;
            return;
        }
        gathered_.append(piece);
        return;
    }
    // Reached with no open text or one of the other kind, so text followed by CDATA gives two
    // nodes.
    EndText();
    // Most texts come in one piece, stored as it comes; a second one starts the gathering.
    text_ = document_.NewContent(kind, piece);
    textKind_ = kind;
    AddChild(text_);
}

void TreeBuilder::EndText()
{
    if (text_ == NoNode)
        return;
    // A text that came in one piece is complete in its node. gathered_ keeps its old bytes, which
    // the assign of the next gathering replaces.
    if (gathering_)
        document_.SetContent(text_, gathered_);
    gathering_ = false;
    text_ = NoNode;
}

NameId TreeBuilder::ElementNameOf(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri)
{
    // Comparing pointers is enough because equal strings from one dictionary share one address.
    // The keys hold only as long as the context's dictionary does.
    const NameKey key{local, prefix, uri};
    // The parser gives each name from its dictionary: a few slots keyed by where the strings
    // lie answer nearly every element without a lookup.
    NameSlot& slot = nameSlots_[NameKeyHash()(key) % nameSlots_.size()];
    // known tells a filled slot from one that was never used.
    if (slot.known && slot.key == key)
        return slot.name;
    if (const auto found = names_.find(key); found != names_.end()) {
        // Two names may want the same slot and push each other out; names_ keeps both, so the
        // loser is found here again.
        slot = {key, found->second, true};
        return found->second;
    }
    // A prefix declared nowhere is kept in the name, of an element in no namespace.
    std::string qualified;
    if (prefix)
        qualified.append(View(prefix)).append(1, ':');
    qualified.append(View(local));
    // With a namespace "svg:rect" has its local part at 4; with an undeclared prefix "x:a" starts
    // at 0 and is a local name as a whole.
    const std::size_t localStart = prefix && uri ? View(prefix).size() + 1 : 0;
    const NameId name = document_.Name(qualified, localStart, uri != nullptr, View(uri));
    names_.emplace(key, name);
    slot = {key, name, true};
    return name;
}

// The attribute as libxml2's tree holds it: a value that holds references is split as its tree
// splits it, the predefined entities and character references into text, any other entity
// kept as a reference.
Attribute TreeBuilder::AttributeOf(
    const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, const xmlChar* value, const xmlChar* end) const
{
    // The value "a&#38;b&x;c", with x not predefined, becomes the text "a&b", the reference x and
    // the text "c".
    Attribute attribute{std::string(View(prefix)), uri != nullptr, std::string(View(name)), {}};
    const std::string_view whole = View(value, end);
    std::string text;
    const auto endText = [&] {
        // No empty text is stored, so an empty value ends with no pieces at all.
        if (!text.empty())
            attribute.value.push_back({false, std::move(text)});
        // A string that was moved from has no certain content, so it is cleared before it is used
        // again.
        text.clear();
    };
    std::size_t at = 0;
    while (at < whole.size()) {
        const auto amp = whole.find('&', at);
        text.append(whole.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at));
        if (amp == std::string_view::npos)
            break;
        const auto semicolon = whole.find(';', amp);
        // Without a semicolon the rest, ampersand included, is taken as plain text.
        if (semicolon == std::string_view::npos) {
            text.append(whole.substr(amp));
            break;
        }
        const std::string_view reference = whole.substr(amp + 1, semicolon - amp - 1);
        at = semicolon + 1;
        // Tested before the plain '#', which would match this form too. A value of 0 adds nothing
        // to the text.
        if (reference.starts_with("#x")) {
            if (const unsigned character = CharacterValue(reference.substr(2), true))
                AppendCharacter(text, character);
            continue;
        }
        if (reference.starts_with('#')) {
            if (const unsigned character = CharacterValue(reference.substr(1), false))
                AppendCharacter(text, character);
            continue;
        }
        if (reference.empty())
            continue;
        const std::string entityName(reference);
        // Looks among the declarations libxml2 keeps in its own document. A name it does not find
        // stays a reference, like a declared entity.
        const xmlEntity* entity = xmlGetDocEntity(ctxt_->myDoc, reinterpret_cast<const xmlChar*>(entityName.c_str()));
        if (entity && entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
            text.append(View(entity->content));
            continue;
        }
        endText();
        attribute.value.push_back({true, entityName});
    }
    endText();
    return attribute;
}

void TreeBuilder::Open(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int namespaceCount,
    const xmlChar** namespaces, int attributeCount, const xmlChar** attributes)
{
    // The text before the tag belongs to the parent, so it is closed while the parent is still on
    // top.
    EndText();
    // The document at the bottom is not counted: with 256 elements open one more is taken, with
    // 257 it is refused.
    if (open_.size() - 1 > MaxOpenElements) {
        Refuse("Excessive depth in document: 256 use XML_PARSE_HUGE option", true);
        ctxt_->wellFormed = 0;
        xmlStopParser(ctxt_);
        return;
    }
    const NodeId element = document_.NewElement(ElementNameOf(local, prefix, uri));
    // An element without declarations or attributes gets no StartTagRest, so readers of RestOf
    // must expect null.
    if (namespaceCount > 0 || attributeCount > 0) {
        StartTagRest& rest = document_.SetRest(element);
        for (int i = 0; i < namespaceCount; ++i) {
            // The array holds pairs of prefix and URI; a null prefix declares the default
            // namespace.
            const xmlChar* declaredPrefix = namespaces[2 * i];
            const xmlChar* declaredUri = namespaces[2 * i + 1];
            rest.namespaces.push_back(
                {declaredPrefix != nullptr, std::string(View(declaredPrefix)), std::string(View(declaredUri))});
            // A declaration without a URI stays in the list but is left out of the written form.
            if (!declaredUri)
                continue;
            rest.written += " xmlns";
            if (declaredPrefix)
                rest.written.append(1, ':').append(View(declaredPrefix));
            rest.written += '=';
            AppendQuoted(rest.written, View(declaredUri));
        }
        for (int i = 0; i < attributeCount; ++i) {
            // Each attribute takes five pointers: local name, prefix, URI, start of the value and
            // its end.
            const xmlChar** attribute = attributes + 5 * i;
            rest.attributes.push_back(
                AttributeOf(attribute[0], attribute[1], attribute[2], attribute[3], attribute[4]));
            AppendAttribute(rest.written, rest.attributes.back());
        }
    }
    // Appended before it is pushed: the other way round AddChild would take the element itself as
    // the parent.
    AddChild(element);
    open_.push_back(element);
}

}  // namespace xmlnode::detail
