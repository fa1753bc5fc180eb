#include "framework/CToolkit.h"

#include "framework/win32/WindowsApi.h"

namespace krm {

// Common controls 6 (the manifest asks for them) for the progress bar, and the rich-edit
// library whose class shows the licence.
struct CToolkit::Instance {
    Instance() {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof(controls);
        controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
        InitCommonControlsEx(&controls);
        richEdit = LoadLibraryW(L"riched20.dll");
    }
    ~Instance() {
        if (richEdit != nullptr) {
            FreeLibrary(richEdit);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    HMODULE richEdit = nullptr;
};

CToolkit::CToolkit(int& /*argc*/, char** /*argv*/) : instance_(std::make_unique<Instance>()) {}

CToolkit::~CToolkit() = default;

// Windows ties a window to its program's icon through the executable, not a desktop entry.
void CToolkit::SetDesktopFileName(const std::string& /*name*/) {}

}  // namespace krm
