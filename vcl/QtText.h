#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>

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

// Where text is cut to at most `at` units: never between the two units of one character.
inline qsizetype CutAt(QStringView text, qsizetype at)
{
    at = std::min(at, text.size());
    return at < text.size() && text[at].isLowSurrogate() ? at - 1 : at;
}

}  // namespace vcl
