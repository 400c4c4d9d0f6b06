#include "vcl/Application.h"
#include "app/Unit1.h"

int main(int /*argc*/, char* argv[])
{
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
