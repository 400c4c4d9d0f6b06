/*
 * Parses the same bytes into libxml2's tree and into the layer's own Document, and names the first
 * stage at which the two part. Difference compares the refusals, then a walk with one entry per
 * node, then the saved bytes and last the shown text. The two WalkOf overloads must write the same
 * entry for the same node, so a change to one needs its match in the other. On libxml2's side the
 * output comes from xmlSave, partly with a declaration built here; on the other side it comes from
 * the layer's writer.
 */
#pragma once

// The layer's own tree held against libxml2's tree of the same parse, for the tests and the
// differential fuzz target.
#include <cstddef>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/Exceptions.h"
#include "xmlnode/detail/XMLParse.h"
#include "xmlnode/detail/XMLWriter.h"

namespace tree_comparison {

using namespace xmlnode::detail;

// libxml2 leaves a pointer null where there is no content, prefix or address, and a std::string
// must not be built from null.
inline std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

// One line per node in document order: depth, kind, name as the node services give it,
// namespace and content.
inline void AddLine(
    std::string& walk, int depth, char kind, std::string_view name, std::string_view uri, std::string_view content)
{
    // An element p:c in namespace v at depth 1 gives "1ep:c|v|" and a line end. The content goes
    // in as it is, without escaping.
    walk.append(std::to_string(depth)).append(1, kind).append(name).append(1, '|').append(uri).append(1, '|');
    walk.append(content).append(1, '\n');
}

// Follows the tree's own links instead of calling itself, so a deep document costs no call stack.
inline std::string WalkOf(const xmlDoc* doc)
{
    std::string walk;
    const xmlNode* node = doc->children;
    int depth = 0;
    while (node) {
        switch (node->type) {
        case XML_ELEMENT_NODE:
            // libxml2 keeps the prefix apart from the local name, so the qualified name is put
            // together here to match the one the layer's Document gives.
            AddLine(walk, depth, 'e',
                (node->ns && node->ns->prefix ? Text(node->ns->prefix) + ":" : "") + Text(node->name),
                node->ns ? Text(node->ns->href) : "", "");
            break;
        case XML_TEXT_NODE:
            AddLine(walk, depth, 't', "#text", "", Text(node->content));
            break;
        case XML_CDATA_SECTION_NODE:
            AddLine(walk, depth, 'c', "#cdata-section", "", Text(node->content));
            break;
        case XML_COMMENT_NODE:
            AddLine(walk, depth, '!', "#comment", "", Text(node->content));
            break;
        case XML_PI_NODE:
            AddLine(walk, depth, '?', Text(node->name), "", Text(node->content));
            break;
        case XML_ENTITY_REF_NODE:
            // Only the name is written, as the replacement text belongs to the entity's
            // declaration and not to this node.
            AddLine(walk, depth, '&', Text(node->name), "", "");
            break;
        case XML_DTD_NODE:
            AddLine(walk, depth, 'd', Text(node->name), "", "");
            break;
        default:
            // The other walk writes an empty name for kinds it does not list, so a named node that
            // lands here shows as a difference.
            AddLine(walk, depth, 'o', Text(node->name), "", "");
            break;
        }
        // Only elements are entered. In libxml2 the children of an entity reference lead to the
        // entity's declaration, and following them would take the walk out of the element tree and
        // into the DTD.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling. In <a><b/></a> the walk goes from b up to a,
        // finds no sibling there either, reaches the document and ends.
        while (node && !node->next) {
            node = node->parent;
            --depth;
            if (node && node->type == XML_DOCUMENT_NODE)
                node = nullptr;
        }
        if (node)
            node = node->next;
    }
    return walk;
}

// Takes the same path as the walk above, with node ids in place of pointers: DocumentNode is the
// parent of the top level and NoNode stands for no node.
inline std::string WalkOf(const Document& document)
{
    std::string walk;
    NodeId node = document.FirstChild(DocumentNode);
    int depth = 0;
    while (node != NoNode) {
        switch (document.Kind(node)) {
        case NodeKind::Element:
            // An element outside any namespace gets an empty address, the same as a null ns in
            // libxml2's tree.
            AddLine(walk, depth, 'e', document.NameOf(node).qualified,
                document.NameOf(node).inNamespace ? document.NameOf(node).uri : "", "");
            break;
        case NodeKind::Text:
            AddLine(walk, depth, 't', "#text", "", document.Content(node));
            break;
        case NodeKind::CData:
            AddLine(walk, depth, 'c', "#cdata-section", "", document.Content(node));
            break;
        case NodeKind::Comment:
            AddLine(walk, depth, '!', "#comment", "", document.Content(node));
            break;
        case NodeKind::ProcessingInstruction:
            AddLine(walk, depth, '?', document.Target(node), "", document.Content(node));
            break;
        case NodeKind::EntityRef:
            // For an entity reference, Content gives the name of the entity, so it goes in the
            // name's place.
            AddLine(walk, depth, '&', document.Content(node), "", "");
            break;
        case NodeKind::DocumentType:
            // The name is read from the internal subset of the libxml2 document behind Shell,
            // which therefore has to exist whenever the tree holds a document type node.
            AddLine(walk, depth, 'd', Text(document.Shell()->intSubset->name), "", "");
            break;
        default:
            AddLine(walk, depth, 'o', "", "", "");
            break;
        }
        if (document.Kind(node) == NodeKind::Element && document.FirstChild(node) != NoNode) {
            node = document.FirstChild(node);
            ++depth;
            continue;
        }
        // DocumentNode has to stop the climb before its sibling or parent is asked for; the line
        // after the loop then turns it into NoNode and ends the walk.
        while (node != DocumentNode && document.Next(node) == NoNode) {
            node = document.Parent(node);
            --depth;
        }
        node = node == DocumentNode ? NoNode : document.Next(node);
    }
    return walk;
}

// libxml2's own writer, as the layer used it before its tree was its own.
inline int AppendTo(void* context, const char* bytes, int length)
{
    static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
    // Returning the full length tells libxml2 that all the bytes were taken; a negative value
    // would be a write error.
    return length;
}

inline std::string Saved(xmlDoc* doc, const char* encoding, int options)
{
    std::string out;
    xmlSaveCtxt* ctxt = xmlSaveToIO(AppendTo, nullptr, &out, encoding, options);
    // No context comes back when libxml2 has no encoder for the name. OurBytes gives the same
    // words in that case, so two writers that both lack the encoder count as equal.
    if (!ctxt)
        return "(no encoder)";
    xmlSaveDoc(ctxt, doc);
    // Closing flushes what the context still buffers into out and frees it, so it must come before
    // out is returned.
    xmlSaveClose(ctxt);
    return out;
}

// Writes the parts in the order XML demands: version, encoding, standalone. libxml2 marks a
// missing standalone with a negative value, for which nothing is written.
inline std::string Declaration(const xmlDoc* doc)
{
    const auto quoted = [](const xmlChar* value) { return "\"" + Text(value) + "\""; };
    std::string declaration = "<?xml version=" + (doc->version ? quoted(doc->version) : "\"1.0\"");
    if (doc->encoding)
        declaration += " encoding=" + quoted(doc->encoding);
    if (doc->standalone == 0)
        declaration += " standalone=\"no\"";
    else if (doc->standalone == 1)
        declaration += " standalone=\"yes\"";
    return declaration + "?>\n";
}

inline std::string Libxml2Bytes(xmlDoc* doc)
{
    if (doc->encoding)
        return Saved(doc, reinterpret_cast<const char*>(doc->encoding), 0);
    // Without a declared encoding, libxml2 would write characters beyond ASCII as references.
    // Asking for UTF-8 keeps them as they are but would add an encoding to the declaration, so
    // libxml2's declaration is switched off and one built from the document alone goes in front.
    return Declaration(doc) + Saved(doc, "UTF-8", XML_SAVE_NO_DECL);
}

inline std::string OurBytes(const Document& document)
{
    try {
        return DocumentBytes(document, false);
    } catch (const EXMLDocError&) {
        return "(no encoder)";
    }
}

// XML() of libxml2's tree: its serialisation in UTF-8 with CR LF line ends.
inline UnicodeString Libxml2Text(xmlDoc* doc)
{
    std::string text;
    // The declaration still names the document's own encoding, such as Shift_JIS, although the
    // text around it is written as UTF-8.
    for (const char c : Declaration(doc) + Saved(doc, "UTF-8", XML_SAVE_NO_DECL)) {
        if (c == '\n')
            text += '\r';
        text += c;
    }
    return rtl::FromUtf8(text);
}

// What differs between the two trees of bytes; nullptr when nothing does.
inline const char* Difference(std::string_view bytes)
{
    // Both sides start from the same words, so two successful parses compare as equal and a
    // refusal by one side alone differs from them.
    UnicodeString theirRefusal = u"(parsed)";
    UnicodeString ourRefusal = u"(parsed)";
    XMLDocPtr theirs;
    std::unique_ptr<Document> ours;
    try {
        // Both parsers get the same file name, so a name quoted in a message cannot make the
        // messages differ.
        theirs = ParseLibxml2Tree(bytes, "fuzz.xml");
    } catch (const EDOMParseError& error) {
        theirRefusal = error.Message();
    }
    try {
        ours = ParseXMLSafely(bytes, "fuzz.xml");
    } catch (const EDOMParseError& error) {
        ourRefusal = error.Message();
    }
    if (theirRefusal != ourRefusal)
        return "refusal";
    // The messages are equal at this point, so a null tree here means that both sides refused.
    // Returning now keeps the null pointers from being used below.
    if (!theirs)
        return nullptr;
    // The walk comes before the bytes, so a difference in the tree itself is named as one and not
    // as the output it leads to.
    if (WalkOf(theirs.get()) != WalkOf(*ours))
        return "walk";
    if (Libxml2Bytes(theirs.get()) != OurBytes(*ours))
        return "saved bytes";
    if (Libxml2Text(theirs.get()) != DocumentText(*ours))
        return "text";
    return nullptr;
}

}  // namespace tree_comparison
