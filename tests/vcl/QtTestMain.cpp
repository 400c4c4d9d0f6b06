#include <gtest/gtest.h>

#include "vcl/Application.h"

// Every test runs inside one application object, as the program does.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests, as the build does without a display, needs no window system.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    TApplication application(argc, argv);
    Application->Initialize();
    return RUN_ALL_TESTS();
}
