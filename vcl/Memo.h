#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <cstdint>

#include "rtl/UnicodeString.h"
#include "vcl/Controls.h"
#include "vcl/MemoLines.h"

// The system messages a memo understands.
enum TMemoMessage : unsigned {
    // count stop values in dialog units, a quarter of the average character width each;
    // one value sets a stop at every multiple of it, none the default of 32;
    // several stops at their own places are not supported.
    EM_SETTABSTOPS = 0x00CB,
};

enum TScrollStyle {
    ssNone,
    ssBoth,  // both scroll bars always present
};

// A multi-line, editable text area whose lines end in line breaks.
class TMemo : public QPlainTextEdit, public TControl {
public:
    explicit TMemo(QWidget* parent);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetFont(const TFont& font) { setFont(ToQFont(font)); }
    void SetScrollBars(TScrollStyle style);
    // true: the Tab key types a tab character instead of moving the focus.
    void SetWantTabs(bool wantTabs) { setTabChangesFocus(!wantTabs); }
    // false: long lines scroll sideways.
    void SetWordWrap(bool wordWrap) { setLineWrapMode(wordWrap ? WidgetWidth : NoWrap); }

    // Sends the memo a system message; true when it was carried out.
    bool Perform(TMemoMessage message, std::size_t count, const std::uint32_t* values);

    TMemoLines* const Lines = &lines_;
    void Clear();
    // The whole text, lines separated by CR LF.
    UnicodeString Text();
    // CR LF, LF and CR each end a line.
    void SetText(const UnicodeString& text);

private:
    TMemoLines lines_{*this};
};
