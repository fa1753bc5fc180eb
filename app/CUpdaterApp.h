#pragma once

#include <memory>
#include <string>

#include "app/CBusTrace.h"
#include "framework/CInstanceKnock.h"
#include "framework/CWinApp.h"
#include "platform/CNamedMutex.h"

namespace krm {

// The application object: the language, the program's name and version, the single-instance
// marker (with the door a second copy knocks at), the trace of the HID bus for a support report,
// and the main dialog as the main window.
class CUpdaterApp : public CWinApp {
  public:
    static constexpr const char* kMutexName = "TOV820-FW-UPDATER-MUTEX";

    // `markerName` names the single-instance marker; a program built on this one that may run
    // beside it names its own.
    explicit CUpdaterApp(const char* markerName = kMutexName);
    ~CUpdaterApp() override;

  protected:
    bool InitInstance() override;
    int ExitInstance() override;

  private:
    void ChooseLanguage();
    void ReadVersionInformation();
    bool TakeInstanceMutex();
    bool CreateMainDialog();
    void ComeToFront();

    const char* instanceName;
    std::unique_ptr<CNamedMutex> instanceMutex;
    int languageIndex = -1;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionBuild = 0;
    std::string productName;
    CInstanceKnock knock_{[this] { ComeToFront(); }};
    std::unique_ptr<CBusTrace> busTrace_;
};

}  // namespace krm
