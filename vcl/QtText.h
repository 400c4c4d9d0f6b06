#pragma once

#include <QString>

#include "rtl/UnicodeString.h"

namespace vcl {

// Both sides hold UTF-16 code units, so text crosses unchanged, lone surrogates included.
inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// The same units without a copy, for as long as text lives and stays unchanged.
inline QString ViewAsQString(std::u16string_view text)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline UnicodeString ToUnicodeString(const QString& text) { return text.toStdU16String(); }

}  // namespace vcl
