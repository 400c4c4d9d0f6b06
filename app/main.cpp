#include "Application.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    // The platform's own start: from here on Application names this object.
    TApplication platform(argc, argv);
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
