/*
 * Writes a Document as XHTML by lending its nodes to libxml2. Libxml2Copy builds libxml2 nodes for
 * the whole tree inside the document's shell, xmlSaveDoc writes the shell into a string, and the
 * copy's destructor takes the nodes out again. The shell is changed in the meantime although the
 * Document is const, so two such writes of one document must not overlap.
 */
#include "xmlnode/detail/XHTMLWriter.h"

#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "rtl/Exceptions.h"
#include "xmlnode/detail/StringOutput.h"
#include "xmlnode/detail/XMLText.h"

namespace xmlnode::detail {

namespace {

// libxml2 reports a failed allocation as null; here it becomes an exception, so the constructor
// can undo a partial copy.
xmlNode* Checked(xmlNode* node)
{
    if (!node)
        throw std::bad_alloc();
    return node;
}

// The libxml2 nodes of the tree, made in the shell and linked into it while the copy lives.
class Libxml2Copy {
public:
    explicit Libxml2Copy(const Document& document) : document_(document), shell_(document.Shell())
    {
        try {
            // What stands before the document type stays before it.
            auto* type = reinterpret_cast<xmlNode*>(shell_->intSubset);
            // With a comment, the document type and the root in this order, the comment is put
            // before type; the marker then sets type to null, and the root is added at the end.
            for (NodeId node = document.FirstChild(DocumentNode); node != NoNode; node = document.Next(node)) {
                if (document.Kind(node) == NodeKind::DocumentType) {
                    type = nullptr;
                    continue;
                }
                xmlNode* top = Checked(NewNode(node));
                // Noted before its children are copied, so that a failure further down still
                // releases it with all that hangs below.
                tops_.push_back(top);
                if (type)
                    xmlAddPrevSibling(type, top);
                else
                    xmlAddChild(reinterpret_cast<xmlNode*>(shell_), top);
                CopyChildren(node, top);
            }
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the nodes
            // made so far are released here.
            Release();
            throw;
        }
    }
    Libxml2Copy(const Libxml2Copy&) = delete;
    Libxml2Copy& operator=(const Libxml2Copy&) = delete;
    ~Libxml2Copy() { Release(); }

private:
    // Takes the copy out of the shell again, which keeps only its document type.
    void Release() noexcept
    {
        for (xmlNode* top : tops_) {
            // Unlinked first, or the shell would go on pointing at freed nodes. xmlFreeNode takes
            // the whole subtree, so the top nodes are enough.
            xmlUnlinkNode(top);
            xmlFreeNode(top);
        }
    }

    // Recursion is bounded: the parser bounds the depth of every tree, and the node services
    // add at most one level to it.
    void CopyChildren(NodeId node, xmlNode* copy)
    {
        if (document_.Kind(node) != NodeKind::Element)
            return;
        // Names come before children: a child's namespace is searched upwards through its parents,
        // whose declarations must be there by then.
        CopyNames(node, copy);
        for (NodeId child = document_.FirstChild(node); child != NoNode; child = document_.Next(child)) {
            // The tree never holds two texts side by side, which libxml2 would join.
            xmlNode* childCopy = xmlAddChild(copy, Checked(NewNode(child)));
            CopyChildren(child, childCopy);
        }
    }

    xmlNode* NewNode(NodeId node) const
    {
        // A string of its own, because libxml2 reads several of these values up to a null byte.
        const std::string content(document_.Content(node));
        switch (document_.Kind(node)) {
        case NodeKind::Element: {
            const ElementName& name = document_.NameOf(node);
            // In a namespace only the local part is the node's name and CopyNames adds the
            // namespace. Otherwise the qualified name, such as "x:a", is kept whole.
            const std::string local(name.inNamespace ? name.Local() : std::string_view(name.qualified));
            return xmlNewDocNode(shell_, nullptr, AsXML(local), nullptr);
        }
        case NodeKind::Text:
            return xmlNewDocTextLen(shell_, AsXML(content), static_cast<int>(content.size()));
        case NodeKind::CData:
            return xmlNewCDataBlock(shell_, AsXML(content), static_cast<int>(content.size()));
        case NodeKind::Comment:
            return xmlNewDocComment(shell_, AsXML(content));
        case NodeKind::ProcessingInstruction: {
            const std::string target(document_.Target(node));
            // Null data and empty data stay apart, as they do in the tree.
            return xmlNewDocPI(shell_, AsXML(target), document_.HasData(node) ? AsXML(content) : nullptr);
        }
        default:
            return xmlNewReference(shell_, AsXML(content));
        }
    }

    // The element's declarations, its namespace and its attributes, once it is in the tree.
    void CopyNames(NodeId node, xmlNode* copy) const
    {
        // The element's own declarations are made first, so the searches below can find them.
        const StartTagRest* rest = document_.RestOf(node);
        if (rest)
            for (const auto& declaration : rest->namespaces)
                xmlNewNs(copy, AsXML(declaration.uri), declaration.hasPrefix ? AsXML(declaration.prefix) : nullptr);
        const ElementName& name = document_.NameOf(node);
        if (name.inNamespace) {
            const std::string prefix(name.Prefix());
            xmlNs* ns = xmlSearchNs(shell_, copy, prefix.empty() ? nullptr : AsXML(prefix));
            // When no declaration for the prefix is in scope, one is added to this element. An
            // empty prefix is passed as null, which means the default namespace.
            xmlSetNs(copy, ns ? ns : xmlNewNs(copy, AsXML(name.uri), prefix.empty() ? nullptr : AsXML(prefix)));
        }
        if (!rest)
            return;
        for (const auto& attribute : rest->attributes) {
            xmlNs* ns = attribute.inNamespace ? xmlSearchNs(shell_, copy, AsXML(attribute.prefix)) : nullptr;
            // Without a namespace to point to, the prefix stays part of the name, as in "x:a".
            const std::string written
                = ns || attribute.prefix.empty() ? attribute.local : attribute.prefix + ":" + attribute.local;
            // Created without a value: the pieces are added one by one below, so entity references
            // stay references.
            xmlAttr* copied = xmlNewNsProp(copy, ns, AsXML(written), nullptr);
            if (!copied)
                throw std::bad_alloc();
            for (const auto& piece : attribute.value)
                xmlAddChild(reinterpret_cast<xmlNode*>(copied),
                    Checked(piece.entity
                            ? xmlNewReference(shell_, AsXML(piece.text))
                            : xmlNewDocTextLen(shell_, AsXML(piece.text), static_cast<int>(piece.text.size()))));
            // The empty text matters: libxml2's XHTML writer gives a boolean attribute without
            // children, such as checked, its own name as the value.
            if (attribute.value.empty())
                xmlAddChild(reinterpret_cast<xmlNode*>(copied), Checked(xmlNewDocText(shell_, AsXML(""))));
        }
    }

    const Document& document_;
    xmlDoc* shell_;
    std::vector<xmlNode*> tops_;
};

}  // namespace

bool IsXHTML(const Document& document)
{
    const xmlDtd* type = document.Shell()->intSubset;
    // Compared with 1 because xmlIsXHTML also answers -1, when it has no identifier to judge by.
    return type && xmlIsXHTML(type->SystemID, type->ExternalID) == 1;
}

std::string XHTMLBytes(const Document& document, const char* encoding, bool withDeclaration)
{
    // Must live until the save is closed, since libxml2 reads these nodes while it writes.
    const Libxml2Copy copy(document);
    std::string out;
    xmlSaveCtxt* ctxt = xmlSaveToIO(AppendToString, nullptr, &out, encoding, withDeclaration ? 0 : XML_SAVE_NO_DECL);
    // No context comes back when libxml2 has no converter for the encoding, for example.
    if (!ctxt)
        throw EXMLDocError(u"XML ドキュメントをこのエンコーディングで書き出せません");
    const long written = xmlSaveDoc(ctxt, document.Shell());
    // The close stands first so that it runs even after a failed write: it frees ctxt and flushes
    // what is buffered, which can fail as well.
    if (xmlSaveClose(ctxt) < 0 || written < 0)
        throw EXMLDocError(u"XML ドキュメントを書き出せません");
    return out;
}

}  // namespace xmlnode::detail
