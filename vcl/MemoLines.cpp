#include "MemoLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "Exceptions.h"
#include "LineLength.h"
#include "QtText.h"

void TMemoLines::Add(const UnicodeString& line)
{
    // A text that does not end in a line break gets one before the new line.
    CheckLineLengths(ToQString(line));
    if (pending_.isEmpty() && !area_.document()->lastBlock().text().isEmpty())
        pending_ += QLatin1Char('\n');
    pending_ += ToQString(line);
    pending_ += QLatin1Char('\n');
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(&area_, [this] { Flush(); }, Qt::QueuedConnection);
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
    return ToUnicodeString(area_.document()->findBlockByNumber(index).text());
}

UnicodeString TMemoLines::Text()
{
    Flush();
    QString text = area_.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return ToUnicodeString(text);
}

void TMemoLines::Flush()
{
    flushQueued_ = false;
    if (pending_.isEmpty())
        return;
    QTextCursor end(area_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(pending_);
    pending_.clear();
}
