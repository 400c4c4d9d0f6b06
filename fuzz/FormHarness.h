#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Unit1.h"
#include "tests/support/TempDir.h"
#include "vcl/Application.h"

// The program's window as start-up leaves it, shown offscreen, working in a directory of its
// own. The fuzz targets call its handlers directly: through the event dispatch a failure would
// bring up the modal error report.
class FormHarness {
public:
    FormHarness(const FormHarness&) = delete;
    FormHarness& operator=(const FormHarness&) = delete;

    // The one harness of the fuzz process, made on first use.
    static FormHarness& Get();

    TForm1& Form() { return *Form1; }
    const TempDir& Dir() const { return dir_; }
    // Delivers what the handler queued for the window (the memo's lines among it).
    static void ProcessEvents();
    // Closes the held document, as the next load or the end of the program would: whatever
    // it auto-saves reaches the file now.
    void CloseDocument() { Form().XMLDocument1->SetActive(false); }

private:
    FormHarness();

    int argc_ = 1;
    std::string name_ = "fuzz";
    char* argv_[2] = {name_.data(), nullptr};
    TApplication application_;
    TempDir dir_;
    CurrentDirectory cwd_;
};

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}
