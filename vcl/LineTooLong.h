#pragma once

#include "rtl/Exceptions.h"

namespace vcl {

// A text with a line longer than a text area can show (vcl::MaxShownLineUnits). The text is
// not shown at all, and the user is told why.
class ELineTooLong : public Exception {
public:
    ELineTooLong() : Exception(u"テキストの行が長すぎて表示できません") {}
};

}  // namespace vcl
