#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rtl/UnicodeString.h"

class QApplication;
class QObject;
class QTranslator;
class TForm;

// The application object: the one Qt application of the process, the windows it owns and
// the default error report. While one exists, the global Application points to it.
class TApplication {
public:
    // argc and argv must outlive the object, as Qt keeps them.
    TApplication(int& argc, char** argv);
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;
    // Destroys the windows, newest first, before Qt itself goes.
    ~TApplication();

    // Registers the stand-ins for the system fonts the windows name, and the program's icon
    // MAINICON, when the program carries one, to be set once the first window has been drawn.
    void Initialize();

    // Qt gives every top-level window its own taskbar entry, so true is what happens anyway.
    bool MainFormOnTaskBar = false;

    // Creates a window of class Form, owned by the application; the first becomes the main window.
    template <class Form> void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    // Shows the main window and processes events until it is closed.
    void Run();

    TForm* MainForm() const;
    // The executable's file name: the program sets no title of its own.
    UnicodeString Title() const;

    // Runs one event handler. Whatever escapes it is shown by the default error report and
    // goes no further; an exception that is not a std::exception ends the process.
    void HandleEvent(const std::function<void()>& handler) noexcept;

    // The default error report: a modal message box with the error icon, one OK button and
    // the message, titled with Title(); returns when OK is pressed.
    void ShowException(const UnicodeString& message);

private:
    std::unique_ptr<QApplication> qt_;
    // Qt's translation for the user's language, or nullptr when Qt has none.
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<QObject> icon_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The application object of the process, or nullptr when none exists.
extern TApplication* Application;
