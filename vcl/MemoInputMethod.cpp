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
        if (event->replacementLength() > 0 && caret_ == anchor_) {
            anchor_ = std::clamp<qsizetype>(caret_ + event->replacementStart(), 0, store_.Size());
            caret_ = std::clamp<qsizetype>(anchor_ + event->replacementLength(), 0, store_.Size());
        }
        ReplaceSelection(vcl::WithLfBreaks(event->commitString()), Kind::Typing);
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
    const qsizetype line = store_.LineAt(caret_);
    const qsizetype start = store_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Where the caret is drawn, within what is being composed, in the memo's own coordinates.
        return DrawnCaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret_ - start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(anchor_, start, start + store_.LineLength(line)) - start);
    case Qt::ImSurroundingText:
        return store_.Line(line).toString();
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
