#include "vcl/MemoLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "rtl/Exceptions.h"
#include "vcl/LineLength.h"
#include "vcl/QtText.h"

void TMemoLines::Add(const UnicodeString& line)
{
    // A view of the line's units, not a copy: it is used only while Add runs.
    const QString units = vcl::ViewAsQString(line);
    // A text no longer than the limit holds no longer line; the scan is for longer ones.
    if (units.size() > vcl::MaxShownLineUnits)
        vcl::CheckLineLengths(units);
    // A text that does not end in a line break gets one before the new line.
    if (pending_.isEmpty() && !area_.document()->lastBlock().text().isEmpty())
        pending_ += QLatin1Char('\n');
    pending_ += units;
    pending_ += QLatin1Char('\n');
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(
            &area_, [this] { Flush(); }, Qt::QueuedConnection);
    }
}

int TMemoLines::Count()
{
    Flush();
    const QTextDocument& document = *area_.document();
    const int paragraphs = document.blockCount();
    return document.lastBlock().text().isEmpty() ? paragraphs - 1 : paragraphs;
}

UnicodeString TMemoLines::Strings(int index)
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    return vcl::ToUnicodeString(area_.document()->findBlockByNumber(index).text());
}

UnicodeString TMemoLines::Text()
{
    Flush();
    QString text = area_.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return vcl::ToUnicodeString(text);
}

// Kept-back lines are the program's output, not the user's edit. When the text area has no
// undo history (every command clears or sets it first) they go in without recording any,
// which spares two undo steps per line; what the user types afterwards is recorded as
// before. A history already there is kept, and the lines join it.
void TMemoLines::Flush()
{
    flushQueued_ = false;
    if (pending_.isEmpty())
        return;
    QTextDocument& document = *area_.document();
    const bool noHistory = document.isUndoRedoEnabled() && !document.isUndoAvailable() && !document.isRedoAvailable();
    if (noHistory)
        document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(pending_);
    if (noHistory)
        document.setUndoRedoEnabled(true);
    pending_.clear();
}
