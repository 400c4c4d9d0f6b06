#include "xmlnode/XMLDocument.h"

#include <libxml/tree.h>

#include "rtl/FileReader.h"
#include "rtl/MemoryStream.h"
#include "xmlnode/detail/ElementNames.h"
#include "xmlnode/detail/XMLParse.h"
#include "xmlnode/detail/XMLText.h"
#include "xmlnode/detail/XMLTree.h"
#include "xmlnode/detail/XMLWriter.h"

using namespace xmlnode::detail;

TXMLDocument::TXMLDocument() = default;

TXMLDocument::~TXMLDocument()
{
    try {
        Close();
    } catch (...) {
        // Nothing is left to report a failed auto-save to while the component goes.
    }
}

XMLTree& TXMLDocument::Tree() const
{
    if (!tree_)
        throw EXMLDocError(u"XML ドキュメントがアクティブではありません");
    return *tree_;
}

// The held document is released even when its auto-save fails; the save's error then
// propagates, so a file that cannot be written never blocks the next load.
void TXMLDocument::Close()
{
    if (!tree_)
        return;
    const std::unique_ptr<XMLTree> closing = std::move(tree_);
    if (Options.Contains(doAutoSave) && closing->Modified() && !closing->SourceFile().empty()) {
        TMemoryStream bytes;
        bytes.Write(DocumentBytes(closing->Doc(), closing->Utf8Bom()));
        bytes.SaveToFile(closing->SourceFile());
    }
}

void TXMLDocument::LoadFromFile(const UnicodeString& fileName)
{
    Close();
    fileName_ = fileName;
    try {
        rtl::FileReader file(fileName, TMemoryStream::MaxFileSize);
        auto doc = ParseXMLSafely(file, rtl::ToUtf8(fileName));
        tree_ = std::make_unique<XMLTree>(std::move(doc), Options, fileName, file.StartsWith(Utf8Bom));
    } catch (const EStreamError& error) {
        // A file that cannot be read is a load error too: the stream's message (file name
        // and the system's reason), line 0, no source text.
        throw EDOMParseError(error.Message(), 0, u"");
    }
}

void TXMLDocument::SaveToFile(const UnicodeString& fileName)
{
    XMLTree& tree = Tree();
    TMemoryStream bytes;
    bytes.Write(DocumentBytes(tree.Doc(), tree.Utf8Bom()));
    bytes.SaveToFile(fileName);
    tree.SetModified(false);
}

UnicodeString TXMLDocument::XML() const { return tree_ ? DocumentText(tree_->Doc()) : UnicodeString(); }

bool TXMLDocument::Active() const { return tree_ != nullptr; }

// Activating without a file gives an empty document with no source to save back to.
void TXMLDocument::SetActive(bool active)
{
    if (!active) {
        Close();
        return;
    }
    if (tree_)
        return;
    XMLDocPtr shell(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!shell)
        throw std::bad_alloc();
    auto document = std::make_unique<Document>();
    document->Adopt(std::move(shell));
    tree_ = std::make_unique<XMLTree>(std::move(document), Options, UnicodeString(), false);
}

UnicodeString TXMLDocument::FileName() const { return fileName_; }

bool TXMLDocument::Modified() const { return tree_ && tree_->Modified(); }

void TXMLDocument::DiscardChanges()
{
    if (tree_)
        tree_->SetModified(false);
}

IXMLNodePtr TXMLDocument::DocumentElement()
{
    XMLTree& tree = Tree();
    const NodeId root = tree.Doc().Root();
    if (root == NoNode)
        return nullptr;
    for (const auto& [tag, nodeClass] : docBindings_)
        if (NameMatches(tree.Doc().NameOf(root), tag))
            return tree.View(root, nodeClass);
    return tree.View(root, nullptr);
}

IXMLNodePtr TXMLDocument::GetDocBinding(
    const UnicodeString& tagName, TXMLNodeClass nodeClass, const UnicodeString& namespaceURI)
{
    XMLTree& tree = Tree();
    Document& document = tree.Doc();
    NodeId root = document.Root();
    if (root == NoNode) {
        // Declaring its namespace, when it has one, as its default namespace.
        root = NewElementInNamespace(document, NoNode, rtl::ToUtf8(tagName), rtl::ToUtf8(namespaceURI));
        document.Append(DocumentNode, root);
        tree.SetModified(true);
    }
    std::erase_if(docBindings_, [&](const auto& binding) { return binding.first == tagName; });
    docBindings_.insert(docBindings_.begin(), {tagName, nodeClass});
    return tree.View(root, NameMatches(document.NameOf(root), tagName) ? nodeClass : nullptr);
}
