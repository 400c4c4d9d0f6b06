#include "vcl/MemoLines.h"

#include "rtl/Exceptions.h"
#include "vcl/LineLength.h"
#include "vcl/Memo.h"
#include "vcl/QtText.h"

void TMemoLines::Add(const UnicodeString& line)
{
    // A view of the line's units, not a copy: it is used only while Add runs.
    const QString units = vcl::ViewAsQString(line);
    // A text no longer than the limit holds no longer line; the scan is for longer ones.
    if (units.size() > vcl::MaxShownLineUnits)
        vcl::CheckLineLengths(units);
    memo_.AppendLine(units);
}

int TMemoLines::Count() const
{
    const vcl::LineStore& store = memo_.store_;
    const qsizetype lines = store.LineCount();
    return static_cast<int>(store.LineLength(lines - 1) == 0 ? lines - 1 : lines);
}

UnicodeString TMemoLines::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    const QStringView line = memo_.store_.Line(index);
    return {reinterpret_cast<const char16_t*>(line.utf16()), static_cast<std::size_t>(line.size())};
}

UnicodeString TMemoLines::Text() const
{
    const QString& units = memo_.store_.Units();
    const qsizetype lines = memo_.store_.LineCount();
    UnicodeString text;
    text.reserve(static_cast<std::size_t>(units.size() + lines));
    for (const QChar c : units) {
        if (c == u'\n')
            text += u'\r';
        text += c.unicode();
    }
    return text;
}
