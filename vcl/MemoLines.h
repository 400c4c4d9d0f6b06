#pragma once

#include <QString>

#include "rtl/UnicodeString.h"

class QPlainTextEdit;

// The lines of a memo, one per paragraph of its text. A final empty paragraph, which
// follows a text that ends in a line break, is not a line.
//
// Added lines are kept back and handed to the text area in one piece when control returns
// to the event loop, so adding n lines costs O(n) whatever n is. Every read, and every other
// change of the text, takes them over first.
class TMemoLines {
public:
    explicit TMemoLines(QPlainTextEdit& area) : area_(area) {}
    TMemoLines(const TMemoLines&) = delete;
    TMemoLines& operator=(const TMemoLines&) = delete;

    // Appends line and a line break.
    void Add(const UnicodeString& line);
    int Count();
    // EListError unless 0 <= index < Count().
    UnicodeString Strings(int index);
    // The whole text, lines separated by CR LF.
    UnicodeString Text();

    // Hands the kept-back lines to the text area.
    void Flush();
    // Forgets the kept-back lines, as the text is about to be replaced.
    void Discard() { pending_.clear(); }

private:
    QPlainTextEdit& area_;
    QString pending_;
    bool flushQueued_ = false;
};
