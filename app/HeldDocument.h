#pragma once

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"
#include "xmlnode/XMLIntf.h"

namespace app {

// What the commands do with the document XMLDocument1 holds from one click to the next. The
// component writes a changed document back to its file when it closes it (auto-save); the
// rule kept here is that the response file always holds the bytes the service sent: a
// document read from it is never written back.

// For the scope of a walk that only reads: forgets, at its end, whatever the walk created in
// the held document, so that closing it later (next load, end of program) writes nothing.
// The document stays held as it is in memory.
class ReadOnlyWalk {
public:
    explicit ReadOnlyWalk(IXMLDocument& document) noexcept : document_(document) {}
    ReadOnlyWalk(const ReadOnlyWalk&) = delete;
    ReadOnlyWalk& operator=(const ReadOnlyWalk&) = delete;
    ~ReadOnlyWalk() { document_.DiscardChanges(); }

private:
    IXMLDocument& document_;
};

// Closes the held document once a new reply has been saved, before it is loaded. A document
// from the response file is closed without a write-back, which would replace the reply. Any
// other is written back as ever; when that fails (its file made read-only since, or its text
// not writable in its encoding), its changes are dropped, so that the reply is still loaded
// and shown.
inline void ReleaseForReply(IXMLDocument& document, const UnicodeString& responseFile)
{
    if (document.Active() && ExpandFileName(document.FileName()) == ExpandFileName(responseFile))
        document.DiscardChanges();
    try {
        document.SetActive(false);
    } catch (const EStreamError&) {
        // The component has released the document all the same.
    } catch (const EXMLDocError&) {
        // Likewise.
    }
}

}  // namespace app
