#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <algorithm>

#include "vcl/LineStore.h"
#include "vcl/MemoControl.h"
#include "vcl/MemoEditor.h"

namespace {

using Kind = vcl::ChangeHistory::Kind;

}  // namespace

namespace vcl {

void MemoControl::InputMethod(QInputMethodEvent* event)
{
    const bool composing = !preedit_.isEmpty();
    if (committedOnRequest_ && !committedOnRequest_->isEmpty() && !composing
        && event->commitString() == *committedOnRequest_ && event->preeditString().isEmpty()) {
        committedOnRequest_.reset();
        event->accept();
        return;
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        qsizetype from = editor_.SelectionStart();
        qsizetype to = editor_.SelectionEnd();
        if (event->replacementLength() > 0 && !editor_.HasSelection()) {
            from = std::clamp<qsizetype>(editor_.Caret() + event->replacementStart(), 0, Store().Size());
            to = std::clamp<qsizetype>(from + event->replacementLength(), 0, Store().Size());
        }
        editor_.Replace(from, to - from, vcl::WithLfBreaks(event->commitString()), Kind::Typing);
    }
    // The commit the memo asked for is the one that ends the composition; what is committed
    // again before anything new is composed would be a second copy of it.
    if (committedOnRequest_ && composing && !event->commitString().isEmpty())
        committedOnRequest_ = event->commitString();
    if (!event->preeditString().isEmpty())
        committedOnRequest_.reset();
    // The text being composed shows at the caret, as its formats say, until it is committed.
    preedit_ = event->preeditString();
    preeditCaret_ = preedit_.size();
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCaret_ = std::clamp<qsizetype>(attribute.start, 0, preedit_.size());
        const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
        if (attribute.type == QInputMethodEvent::TextFormat && format.isValid())
            preeditFormats_.append({attribute.start, attribute.length, format});
    }
    view_.ForgetLayouts();
    ShowComposition();
    view_.Widget().viewport()->update();
    view_.UpdateMicroFocus();
    event->accept();
}

void MemoControl::ShowComposition()
{
    if (preedit_.isEmpty())
        return;
    const qsizetype line = Store().LineAt(editor_.Caret());
    const qsizetype column = editor_.Caret() - Store().LineStart(line);
    // Its end where there is room, and the caret within it in any case.
    view_.ShowColumn(line, column + preedit_.size());
    view_.ShowColumn(line, column + preeditCaret_);
}

QVariant MemoControl::InputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = Store().LineAt(editor_.Caret());
    const qsizetype start = Store().LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Where the caret is drawn, within what is being composed, in the memo's own coordinates.
        return view_.DrawnCaretRect().translated(view_.Widget().viewport()->pos());
    case Qt::ImFont:
        return view_.Widget().font();
    case Qt::ImCursorPosition:
        return static_cast<int>(editor_.Caret() - start);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(editor_.Anchor(), start, start + Store().LineLength(line)) - start);
    case Qt::ImSurroundingText:
        return Store().Line(line).toString();
    case Qt::ImCurrentSelection:
        return editor_.SelectedText();
    default:
        return {};
    }
}

void MemoControl::CommitPreedit()
{
    if (preedit_.isEmpty())
        return;
    const QString composed = preedit_;
    // Empty until the input method commits.
    committedOnRequest_ = QString();
    // Told first as a click at the composition's end, which input methods take as its end: Fcitx 5
    // with Mozc keeps its composition through the reset that commit() makes, and would commit it
    // later, wherever the caret then is.
    QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, static_cast<int>(composed.size()));
    if (committedOnRequest_ && committedOnRequest_->isEmpty() && !preedit_.isEmpty())
        QGuiApplication::inputMethod()->commit();
    if (!committedOnRequest_ || !committedOnRequest_->isEmpty())
        return;
    // An input method that commits nothing at once (Fcitx 5, over the bus) would commit later,
    // where the caret has gone, or lose what it composed: the memo commits it itself, where it was
    // composed, and drops the input method's own copy when that comes.
    committedOnRequest_ = composed;
    preedit_.clear();
    preeditCaret_ = 0;
    preeditFormats_.clear();
    view_.ForgetLayouts();
    editor_.Replace(editor_.Caret(), 0, vcl::WithLfBreaks(composed), Kind::Typing);
    view_.Widget().viewport()->update();
}

}  // namespace vcl
