#include "vcl/Memo.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <algorithm>

#include "vcl/LineStore.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;

}  // namespace

void TMemo::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype from = editor_.SelectionStart();
        qsizetype to = editor_.SelectionEnd();
        if (event->replacementLength() > 0 && !editor_.HasSelection()) {
            from = std::clamp<qsizetype>(editor_.Caret() + event->replacementStart(), 0, Store().Size());
            to = std::clamp<qsizetype>(from + event->replacementLength(), 0, Store().Size());
        }
        editor_.Replace(from, to - from, vcl::WithLfBreaks(event->commitString()), Kind::Typing);
    }
    // The text being composed shows at the caret, underlined, until it is committed.
    preedit_ = event->preeditString();
    preeditCaret_ = preedit_.size();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCaret_ = attribute.start;
    }
    ForgetLayouts();
    viewport()->update();
    updateMicroFocus();
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = Store().LineAt(editor_.Caret());
    const qsizetype start = Store().LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Where the caret is drawn, within what is being composed, in the memo's own coordinates.
        return DrawnCaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(editor_.Caret() - start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(editor_.Anchor(), start, start + Store().LineLength(line)) - start);
    case Qt::ImSurroundingText:
        return Store().Line(line).toString();
    case Qt::ImCurrentSelection:
        return SelectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TMemo::CommitPreedit()
{
    if (preedit_.isEmpty())
        return;
    QGuiApplication::inputMethod()->commit();
    // An input method that does not answer loses what it was composing, as in Qt's text controls.
    if (!preedit_.isEmpty()) {
        preedit_.clear();
        preeditCaret_ = 0;
        ForgetLayouts();
        viewport()->update();
    }
}
