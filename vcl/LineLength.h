#pragma once

#include <QString>

#include "vcl/LineTooLong.h"

namespace vcl {

// Qt lays out each line of a text area whole and sizes that work in int: a line of a few
// hundred million characters overflows it and crashes. Lines up to this length are shown;
// no reply or request the program handles comes near it.
inline constexpr qsizetype MaxShownLineUnits = qsizetype{1} << 22;

// Throws ELineTooLong when a line of text (ended by LF or CR) is longer than a text area can show.
inline void CheckLineLengths(const QString& text)
{
    qsizetype line = 0;
    for (const QChar c : text) {
        line = c == u'\n' || c == u'\r' ? 0 : line + 1;
        if (line > MaxShownLineUnits)
            throw ELineTooLong();
    }
}

}  // namespace vcl
