#include "fuzz/FormHarness.h"

#include <QCoreApplication>
#include <cstdlib>

FormHarness& FormHarness::Get()
{
    static FormHarness harness;
    return harness;
}

FormHarness::FormHarness() : application_(argc_, argv_), cwd_(dir_.path())
{
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->show();
    ProcessEvents();
}

void FormHarness::ProcessEvents() { QCoreApplication::processEvents(); }

// The window is made before the first input, so its start-up is not counted against one.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    FormHarness::Get();
    return 0;
}
