#include "framework/CWinApp.h"

namespace krm {
namespace {

// The one application object, for the faces' message loops and the dialogs that ask for it.
CWinApp* current = nullptr;

}  // namespace

CWinApp::CWinApp() {
    current = this;
}

CWinApp::~CWinApp() {
    if (current == this) {
        current = nullptr;
    }
}

CWinApp* CWinApp::Current() {
    return current;
}

}  // namespace krm
