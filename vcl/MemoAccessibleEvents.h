#pragma once

class QObject;

namespace vcl {

class LineStore;
struct MemoChange;

// Tells assistive technologies of a memo's changes as Qt's own text controls tell them: text
// inserted, removed or replaced, the selection changed, the caret moved. The memo hands over
// every change of its editor here, from the one place it hears of them. While no client listens
// nothing is built or copied, so a change costs what it costs without accessibility.
class MemoAccessibleEvents {
public:
    explicit MemoAccessibleEvents(QObject& memo) : memo_(memo) {}

    // store: the text as the change left it.
    void Changed(const MemoChange& change, const LineStore& store);

private:
    QObject& memo_;
};

}  // namespace vcl
