// krm2468-updater: the updater window on the system's HID bus. It takes no arguments.
#include <cstdio>

#include "app/CUpdaterApp.h"
#include "app/DisplayCheck.h"
#include "framework/CToolkit.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "krm2468-updater takes no arguments.\n");
        return 1;
    }
    if (!krm::DisplayCheck::Available()) {
        std::fprintf(stderr, "%s\n", krm::DisplayCheck::kNoDisplayMessage);
        return 1;
    }
    krm::CToolkit toolkit(argc, argv);
    // Ties the window to its desktop entry and icon on Wayland compositors.
    toolkit.SetDesktopFileName("io.github.krm2468.FwUpdater");
    krm::CUpdaterApp updater;
    return updater.Run();
}
