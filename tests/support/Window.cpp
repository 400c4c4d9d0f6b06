/*
 * Drives the form's buttons for tests and turns a message box that a press brings up into a
 * returned report instead of a blocked test.
 */
#include "tests/support/Window.h"

Window::Window() { form.show(); }

std::optional<ErrorReport> Window::Press(TButton& button)
{
    return ReportShownBy([&button] { button.click(); });
}

std::optional<ErrorReport> Window::Prepare(const UnicodeString& code)
{
    form.Edit1->SetText(code);
    return Press(*form.Button1);
}

UnicodeString XMLOf(const std::filesystem::path& file)
{
    TXMLDocument document;
    document.LoadFromFile(rtl::FromUtf8(file.string()));
    return document.XML();
}
