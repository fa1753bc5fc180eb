#pragma once

#include <QString>
#include <memory>

#include "framework/CWinApp.h"
#include "platform/CNamedMutex.h"

namespace krm {

// The application object: the language, the program's name and version, the single-instance
// marker, and the main dialog as the main window.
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

    const char* instanceName;
    std::unique_ptr<CNamedMutex> instanceMutex;
    int languageIndex = -1;
    int versionMajor = 0;
    int versionMinor = 0;
    int versionBuild = 0;
    QString productName;
};

}  // namespace krm
