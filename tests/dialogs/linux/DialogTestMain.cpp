// The dialog tests on the Qt face: the offscreen platform, with a window manager that gives new
// windows the keyboard focus, and a private runtime directory so that the single-instance marker
// and the second copy's door never meet a real program's.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "framework/CToolkit.h"
#include "tests/ui/FocusingWindowManager.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The program's texts in English, whatever the machine's language.
    setenv("LC_ALL", "C", 1);
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    krm::CToolkit toolkit(argc, argv);
    const krm::test::FocusingWindowManager windowManager;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
