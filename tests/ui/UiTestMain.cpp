// The UI tests' entry point: one QApplication on the offscreen platform for every test, with a
// window manager that gives new windows the keyboard focus, and a private runtime directory so
// the single-instance marker never meets a real one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "tests/ui/FocusingWindowManager.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    const krm::test::FocusingWindowManager windowManager;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
