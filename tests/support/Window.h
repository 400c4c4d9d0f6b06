#pragma once

#include <filesystem>
#include <optional>

#include "app/Unit1.h"
#include "tests/support/TempDir.h"
#include "tests/vcl/ErrorReport.h"

// The program's window, shown, in a fresh working directory of its own for the test to fill.
struct Window {
    Window();

    // Presses the button as the user does; the default error report it brought up, if any.
    std::optional<ErrorReport> Press(TButton& button);
    // Puts the code into Edit1 as its text (no keys, so no filter), then presses Button1.
    std::optional<ErrorReport> Prepare(const UnicodeString& code);
    std::optional<ErrorReport> Send() { return Press(*form.Button2); }
    std::optional<ErrorReport> ShowResult() { return Press(*form.Button3); }

    TempDir dir;
    CurrentDirectory cwd{dir.path()};
    TForm1 form;
};

// The XML text the component gives for a file, as Memo1 shows it.
UnicodeString XMLOf(const std::filesystem::path& file);
