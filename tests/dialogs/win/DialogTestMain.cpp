// The dialog tests on the Win32 face, in the program's own process under wine: the common
// controls and the rich edit the dialogs use, then the tests on this (the user-interface) thread.
#include <gtest/gtest.h>

#include "framework/CToolkit.h"

int main(int argc, char** argv) {
    krm::CToolkit toolkit(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
