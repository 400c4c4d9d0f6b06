#pragma once

#include <QString>
#include <QStringView>

class QObject;

namespace vcl {

// Tells assistive technologies of a memo's changes as Qt's own text controls tell them: text
// inserted, removed or replaced, the caret moved, the selection changed. The memo reports every
// change here, from the one place it makes them. While no client listens nothing is built or
// copied, so a change costs what it costs without accessibility.
class MemoAccessibleEvents {
public:
    explicit MemoAccessibleEvents(QObject& memo) : memo_(memo) {}

    // removed gave way to inserted at position; caret and anchor are where they stand after.
    void TextChanged(
        qsizetype position, const QString& removed, const QString& inserted, qsizetype caret, qsizetype anchor);
    // Lines the program appends at position are told together, as one insertion, when control
    // returns to the event loop (Flush) or before the next change, whichever comes first.
    void Appended(qsizetype position, QStringView lines);
    void Flush();
    // The caret and the selection as they stand; each is told when it has moved.
    void CaretMoved(qsizetype caret, qsizetype anchor);

private:
    void TellCaret(qsizetype caret, qsizetype anchor);

    QObject& memo_;
    qsizetype appendedAt_ = -1;  // where the lines not yet told begin; -1 when none are waiting
    QString appended_;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
};

}  // namespace vcl
