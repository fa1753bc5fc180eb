#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/ComponentKind.h"
#include "firmware/ComponentSlot.h"
#include "framework/CDialog.h"
#include "framework/CSleepInhibitor.h"
#include "framework/WindowsConstants.h"
#include "preflight/PreflightCheck.h"
#include "report/UpdateLog.h"
#include "ui/CFirmUpProgressDlg.h"
#include "ui/TextIds.h"
#include "workers/DeviceMode.h"
#include "workers/UpdateJob.h"
#include "workers/UpdateState.h"

namespace krm {

class CDeviceOwner;
struct UpdateProgress;

// The program's main window: the licence, the carried package, the device's versions beside the
// package's as its owner (CDeviceOwner: link, watcher, update thread) reports them, the status
// line, the update run, the closing rules and the support report its context menu saves.
class CMainDlg : public CDialog {
  public:
    static constexpr int kTemplateId = 200;

    // The context menu's "Save a report..." item, beside About.
    static constexpr uint32_t kSaveReportCommand = 0x0020;
    static constexpr int kSaveReportItemText = TextIds::kSaveReportItem;
    static constexpr int kSaveReportTitle = TextIds::kSaveReportTitle;
    static constexpr int kReportFilter = TextIds::kReportFilter;
    static constexpr int kReportNotSaved = TextIds::kReportNotSaved;
    static constexpr int kReportSaved = TextIds::kReportSaved;

    enum DialogState {
        Created = 0,
        Starting = 1,
        Ready = 2,
        Updating = 3,
        Finished = 4,
        Closing = 5
    };

    // Controls of the main window.
    static constexpr int kHeading = 1000;
    static constexpr int kStatusLine = 1004;
    static constexpr int kStartButton = 1005;
    static constexpr int kCloseButton = 1006;
    static constexpr int kCurrentVersionTemplate = 1009;
    static constexpr int kUpdatedVersionTemplate = 1010;
    static constexpr int kCurrentLabel = 1019;
    static constexpr int kUpdatedLabel = 1020;
    static constexpr int kTypeLabelTemplate = 1021;
    // The version box grid: three rows of five clones; column 0 of the first two rows is shown.
    static constexpr std::array<std::array<int, kComponentKinds>, 3> kGridIds = {{
        {1011, 1012, 1015, 1017, 0},
        {1013, 1014, 1016, 1018, 0},
        {1022, 1023, 1024, 1025, 0},
    }};
    static constexpr int kCurrentVersionBox = 1011;
    // Status text for a device on the bus that this user may not open.
    static constexpr int kAccessDeniedText = TextIds::kAccessDenied;
    // Result text of an update that failed because the device in update mode may not be opened.
    static constexpr int kUpdateModeDeniedText = TextIds::kUpdateModeDenied;
    // Status text while another program holds the device's update lock.
    static constexpr int kDeviceBusyText = TextIds::kDeviceBusy;
    static constexpr int kUpdatedVersionBox = 1013;
    // Why the last update failed, under the status line; hidden until an update fails.
    static constexpr int kFailureReason = 1026;
    // The second line of a failure's status line: where the device is now, and what to do.
    static constexpr int kReconnectHint = TextIds::kReconnectHint;
    static constexpr int kRetryHint = TextIds::kRetryHint;
    static constexpr int kRetryInUpdateModeHint = TextIds::kRetryInUpdateModeHint;

    CMainDlg();
    ~CMainDlg() override;

    DialogState State() const { return state; }
    int StatusId() const { return statusId; }
    const std::array<std::string, kComponentKinds>& DeviceVersions() const {
        return deviceVersions;
    }
    const std::array<ComponentSlot, kComponentKinds>& Slots() const { return slots; }
    const CFirmUpProgressDlg& ProgressDialog() const { return progressDialog; }
    bool HoldsSleepInhibitor() const { return inhibitor.Held(); }

  protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnSysCommand(uint32_t command) override;
    void OnDestroy() override;
    void OnActivate(bool active) override;
    std::optional<Color> OnCtlColor(int controlId) override;
    void OnDropFiles(const std::vector<std::string>& paths) override;

    virtual int InitWindow();
    virtual void ShowResult(int status);
    virtual void EndProgram(int exitCode);
    virtual int IsWarningStatus();
    virtual int OpenProgressDialog();
    virtual void CloseProgressDialog();

  private:
    bool StartUp();
    int LoadPackageAndWatch();
    bool LoadCarriedPackage();
    void Fail(int messageId);
    void BuildVersionGrid();
    void ListenToDeviceOwner();
    void OnDeviceModeChanged(DeviceMode mode, bool versionsRead);
    int AbsenceText() const;
    void KeepOffBusyDevice();
    void ReadDeviceVersions();
    void OnStart();
    bool PassesStartChecks();
    bool AnyComponentNeedsUpdate() const;
    UpdateJob BuildJob();
    void FailStart();
    void OnUpdateFinished(int status);
    std::string FailureReasonText(int status) const;
    void ShowFailureReason(const std::string& text);
    void OfferRetry(DeviceMode mode);
    void ClearFailure();
    void OnCloseButton();
    void BeginUpdateLog(const UpdateJob& job);
    void ShowProgress(const UpdateProgress& progress);
    void OnUpdateStep(const UpdateState& step, uint32_t tick);
    void EndUpdateLog(int status);
    void OnSaveReport();
    // The support report as the window knows it now.
    SupportReport Report();
    std::string ReportPath() const;

    void SetStatusMessage(int id);
    void ShowError(int id);
    void ShowPackageVersions();
    void ShowCurrentVersion(int clear);
    int StartWatcher();
    void ForgetDeviceVersions();
    void ReleaseSlots();
    void SetGridText(int row, int column, const std::string& text);

    // The status line's font weight, and the bolder one of a warning.
    int normalWeight = 0;
    int boldWeight = 0;
    // The command interface, the link, the watcher and the update thread, in one owner.
    std::unique_ptr<CDeviceOwner> deviceOwner_;
    std::array<ComponentSlot, kComponentKinds> slots;
    CFirmUpProgressDlg progressDialog;
    // Held while the update thread runs, so the system does not sleep under it.
    CSleepInhibitor inhibitor;
    std::array<std::string, kComponentKinds> deviceVersions;
    DialogState state = Created;
    int statusId = 0;
    int focusCancelOnActivate = 0;
    // The identifiers the grid's boxes answer to; 0 where there is none.
    std::array<std::array<int, kComponentKinds>, 3> grid{};
    // The last update failed and may be tried again once the device is back.
    bool retryOffered = false;
    // The progress window's handle while it is open, else 0.
    WindowHandle progressTarget = 0;
    // What a support report tells beyond the device: where the package came from, the last Start's
    // checks, the last update's steps (tags by job entry), and the folder last saved in.
    std::string packageSource_ = "carried";
    std::optional<std::vector<PreflightCheck>> lastChecks_;
    std::optional<UpdateLog> updateLog_;
    std::vector<std::string> jobTags_;
    std::string reportFolder_;
};

}  // namespace krm
