// The program's own start-up (as main.cpp), ended at its window's first frame.
#include "app/Unit1.h"
#include "bench/window/FirstFrame.h"
#include "vcl/Application.h"

int main(int /*argc*/, char* argv[])
{
    int platformArgc = 1;
    TApplication platform(platformArgc, argv);
    const EndAtFirstFrame end;
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
    return 1;
}
