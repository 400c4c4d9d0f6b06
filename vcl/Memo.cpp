#include "vcl/Memo.h"

#include <QFontMetricsF>

#include "vcl/LineLength.h"
#include "vcl/QtText.h"

namespace {

// The average character width as dialog units measure it: the mean advance of the Latin letters.
qreal AverageCharWidth(const QFont& font)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(letters) / static_cast<qreal>(letters.size());
}

constexpr std::uint32_t DefaultTabStop = 32;

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TMemo::SetScrollBars(TScrollStyle style)
{
    const Qt::ScrollBarPolicy policy = style == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
}

bool TMemo::Perform(TMemoMessage message, std::size_t count, const std::uint32_t* values)
{
    if (message != EM_SETTABSTOPS || count > 1)
        return false;
    setTabStopDistance(AverageCharWidth(font()) * (count == 0 ? DefaultTabStop : values[0]) / 4);
    return true;
}

void TMemo::Clear()
{
    lines_.Discard();
    clear();
}

UnicodeString TMemo::Text() { return lines_.Text(); }

// The text area ends a line at CR LF, LF or CR alike, so the text goes in as it is: a view
// of its units, which the document copies once (a replace of each CR LF beforehand moved the
// rest of a large text once per line).
void TMemo::SetText(const UnicodeString& text)
{
    const QString units = vcl::ViewAsQString(text);
    vcl::CheckLineLengths(units);
    lines_.Discard();
    setPlainText(units);
}
