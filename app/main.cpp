#include <cstdlib>
#include <iostream>

#include "app/Unit1.h"
#include "vcl/Application.h"

namespace {

// Whether the platform has a display to open: Qt would otherwise abort with a message about
// reinstalling. A platform named outright (QT_QPA_PLATFORM, such as offscreen) needs none.
bool HasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

}  // namespace

int main(int /*argc*/, char* argv[])
{
    if (!HasDisplay()) {
        std::cerr << "kestavo-lookup: no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start it from a desktop "
                     "session, or under a virtual X server: Xvfb :99 & DISPLAY=:99 kestavo-lookup\n";
        return 1;
    }
    // The program reads no argument: the platform starts with the program's name alone, so
    // toolkit options on the command line (-style, -geometry, -platform, ...) change nothing.
    char noName[] = "";
    int platformArgc = 1;
    char* platformArgv[] = {argv[0] ? argv[0] : noName, nullptr};
    TApplication platform(platformArgc, platformArgv);
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
