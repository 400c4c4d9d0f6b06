#pragma once

#include "rtl/UnicodeString.h"

// The absolute form of a file name, against the current directory at the time of the call;
// a relative name as given (normalised) when the current directory no longer exists.
UnicodeString ExpandFileName(const UnicodeString& fileName);

// The system's own wording for an errno value.
UnicodeString SysErrorMessage(int error);
