#pragma once

#include <QAccessible>

class QWidget;

namespace vcl {

class LineStore;
struct MemoChange;

// Tells assistive technologies of a memo's changes as Qt's own text controls tell them: text
// inserted, removed or replaced, the selection changed, the caret moved. The memo hands over
// every change of its editor here, from the one place it hears of them. While no client listens
// nothing is built or copied, so a change costs what it costs without accessibility.
// A text the program puts in the memo of the active window is also told in a notification
// (vcl::MemoNotice).
class MemoAccessibleEvents {
public:
    explicit MemoAccessibleEvents(QWidget& memo) : memo_(memo) {}
    MemoAccessibleEvents(const MemoAccessibleEvents&) = delete;
    MemoAccessibleEvents& operator=(const MemoAccessibleEvents&) = delete;
    ~MemoAccessibleEvents();

    // store: the text as the change left it.
    void Changed(const MemoChange& change, const LineStore& store);

private:
    void TellNews(const MemoChange& change, const LineStore& store);

    QWidget& memo_;
    QAccessible::Id notice_ = 0;  // in Qt's accessibility cache, once made
};

}  // namespace vcl
