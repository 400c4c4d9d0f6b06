#pragma once

#include "SysUtils.h"
#include "XMLIntf.h"

// When the document still held was loaded from responseFile and changed since, forgets those
// changes: the close that begins the next load would otherwise write that stale document over
// the reply just saved to the same file.
inline void ForgetStaleResponse(IXMLDocument& document, const UnicodeString& responseFile)
{
    if (document.Active() && document.Modified() && ExpandFileName(document.FileName()) == ExpandFileName(responseFile))
        document.DiscardChanges();
}
