/*
 * Starts and ends the updater's window program. InitInstance settles the language and the version
 * facts first, so that they are in place before any window appears, then claims the
 * single-instance marker, and only with that claimed wraps the HID bus in a trace and opens the
 * main dialog. Results meant for the rest of the program go out through CAppFacts. ExitInstance
 * takes down the dialog and then the trace, and the destructor gives up the marker last.
 */
#include "app/CUpdaterApp.h"

#include <cstdio>

#include "framework/CMessageBox.h"
#include "framework/WindowsConstants.h"
#include "platform/CVersionInfo.h"
#include "platform/Resources.h"
#include "platform/UserLocale.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"
#include "ui/CUpdaterDlg.h"
#include "ui/LanguageRule.h"
#include "ui/TextIds.h"
#include "ui/Utf8Text.h"

namespace krm {
namespace {

constexpr int kIconGroup = 128;
constexpr uint16_t kVersionType = 16;
constexpr uint32_t kVersionResource = 1;
constexpr size_t kProductNameLimit = 64;

}  // namespace

CUpdaterApp::CUpdaterApp(const char* markerName) : instanceName(markerName) {}

CUpdaterApp::~CUpdaterApp() {
    if (instanceMutex) {
        instanceMutex->Release();
        instanceMutex.reset();
    }
}

bool CUpdaterApp::InitInstance() {
    // Every window of the program, message boxes included, carries the application's icon.
    SetAppIcon(kIconGroup);
    ChooseLanguage();
    ReadVersionInformation();
    if (!TakeInstanceMutex()) {
        return false;
    }
    // Made before the dialog, so the dialog first meets the bus with the trace already in place.
    busTrace_ = std::make_unique<CBusTrace>();
    return CreateMainDialog();
}

void CUpdaterApp::ChooseLanguage() {
    languageIndex = LanguageRule::IndexForLocale(UserLocale::DefaultLcid());
    CAppFacts::Current().languageIndex = languageIndex;
    CMessageBox::SetButtonTexts(LoadText(TextIds::kOk), LoadText(TextIds::kCancel));
}

void CUpdaterApp::ReadVersionInformation() {
    const std::span<const uint8_t> resource = Resources::Find(kVersionType, kVersionResource);
    CVersionInfo info;
    // Without a readable version resource CAppFacts keeps the name and numbers it had.
    if (resource.empty() || !info.Load(resource)) {
        return;
    }
    uint16_t language = 0;
    uint16_t codePage = 0;
    std::u16string name;
    if (info.QueryTranslation(&language, &codePage)) {
        char path[64];
        // Language 0x0409 with code page 0x04b0 gives \StringFileInfo\040904b0\ProductName, 36
        // characters, which fits in path with its terminator.
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\ProductName", language,
                      codePage);
        if (info.QueryString(path, &name)) {
            productName =
                Utf8Text::FromUtf16(std::u16string_view(name).substr(0, kProductNameLimit));
        }
    }
    CVersionInfo::FixedVersion fixed{};
    if (info.QueryFixed(&fixed)) {
        // Each 16-bit half is one part of the version: a productVersionMS of 0x0003000C gives
        // major 3 and minor 12.
        versionMajor = static_cast<int>(fixed.productVersionMS >> 16);
        versionMinor = static_cast<int>(fixed.productVersionMS & 0xFFFFu);
        versionBuild = static_cast<int>(fixed.productVersionLS >> 16);
    }
    CAppFacts& facts = CAppFacts::Current();
    facts.productName = productName;
    facts.versionMajor = versionMajor;
    facts.versionMinor = versionMinor;
    facts.versionBuild = versionBuild;
}

bool CUpdaterApp::TakeInstanceMutex() {
    instanceMutex = std::make_unique<CNamedMutex>();
    const CNamedMutex::Result result = instanceMutex->Create(instanceName);
    if (result == CNamedMutex::Result::kCreated) {
        // Without the door a second copy still says "already running"; it only cannot knock.
        knock_.Listen(instanceName);
        return true;
    }
    if (result == CNamedMutex::Result::kAlreadyExists) {
        // The user is looking for the first copy: it comes to the front under the message.
        CInstanceKnock::Knock(instanceName);
        CMessageBox::Show(nullptr, LoadText(TextIds::kAlreadyRunning), AppTitle(),
                          MB_ICONINFORMATION | MB_OK);
    }
    // Any result but kCreated ends here, so the destructor finds no marker to release. A plain
    // failure ends the start without a message.
    instanceMutex.reset();
    return false;
}

bool CUpdaterApp::CreateMainDialog() {
    auto* dialog = new (std::nothrow) CUpdaterDlg;
    if (dialog == nullptr) {
        return false;
    }
    if (!dialog->Create(nullptr)) {
        delete dialog;
        return false;
    }
    // Set only once Create has succeeded; from here on ExitInstance has the dialog to delete.
    mainWindow = dialog;
    dialog->ShowWindow(true);
    return true;
}

void CUpdaterApp::ComeToFront() {
    CInstanceKnock::BringToFront(mainWindow);
}

int CUpdaterApp::ExitInstance() {
    auto* dialog = dynamic_cast<CUpdaterDlg*>(mainWindow);
    // Cleared before the dialog goes, so that ComeToFront no longer gets a pointer to a dialog
    // being destroyed.
    mainWindow = nullptr;
    if (dialog != nullptr) {
        dialog->DestroyWindow();
        delete dialog;
    }
    // Only now that the dialog's threads have ended.
    busTrace_.reset();
    return CWinApp::ExitInstance();
}

}  // namespace krm
