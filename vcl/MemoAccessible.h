#pragma once

#include <QAccessibleWidget>

class TMemo;

namespace vcl {
class LineStore;
class MemoEditor;
}  // namespace vcl

// The memo as assistive technologies (screen readers, and the tools that read a window through
// the accessibility bus) see it: an editable multi-line text, read from the memo's store on each
// question, and copied only as far as the question reaches (the whole text only when it asks for
// all of it). Qt creates one per memo through MemoAccessibleFactory and owns it.
class TMemoAccessible : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit TMemoAccessible(TMemo& memo);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    // Offsets count UTF-16 units of the text with its lines ended by LF; -1 stands for its end.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    // The memo keeps one selection: adding one replaces it.
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    // The widget's texts (its name, its description) beside the text interface's.
    using QAccessibleWidget::text;
    // Characters, words and sentences are found within the lines around offset; a word is letters
    // or digits, the blanks and breaks between words none, as in Qt's own text controls; a line or
    // paragraph (the same, as the memo does not wrap) includes the LF that ends it.
    QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override;
    QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override;
    QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    // In screen coordinates, from the memo's own layout of the line; a null rect for an offset
    // outside the text or the lines in view.
    QRect characterRect(int offset) const override;
    // -1 for a point outside the text's area.
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    // Nothing is told of the text's font or colours: the whole text is one run without attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Edits as the user's own typing does: each is one step to undo. The caret keeps its place in
    // the text, as in Qt's own text controls.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    TMemo& Memo() const;
    // The memo's text, caret and selection, which every question reads.
    const vcl::MemoEditor& Editor() const;
    const vcl::LineStore& Store() const;
    // offset within 0..characterCount(), -1 taken as the end.
    qsizetype Clamped(int offset) const;
};

// Qt's accessibility factory for memos, installed by the application.
QAccessibleInterface* MemoAccessibleFactory(const QString& className, QObject* object);
