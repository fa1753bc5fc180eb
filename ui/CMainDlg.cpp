#include "ui/CMainDlg.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "device/CommandStatus.h"
#include "firmware/SplitPackage.h"
#include "firmware/Versions.h"
#include "framework/CFileDialog.h"
#include "framework/CMessageBox.h"
#include "framework/CWaitCursor.h"
#include "framework/CWinApp.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "preflight/Preflight.h"
#include "report/DeviceVersions.h"
#include "report/PhaseText.h"
#include "ui/AppText.h"
#include "ui/CAboutDlg.h"
#include "ui/CLicenseDlg.h"
#include "ui/FailureReason.h"
#include "ui/StartCheck.h"
#include "ui/StatusFont.h"
#include "ui/TextIds.h"
#include "ui/Utf8Text.h"
#include "ui/WindowReport.h"
#include "workers/CDeviceOwner.h"
#include "workers/WorkerMessages.h"

namespace krm {
namespace {

constexpr int kIconGroup = 128;
constexpr int kLargeIconSize = 48;
constexpr int kSmallIconSize = 16;
constexpr int kGridGapPixels = 10;
constexpr uint32_t kPackageResource = 131;
// Far above any package the device can take; a larger dropped file is refused unread.
constexpr std::uintmax_t kLargestDroppedFile = 64ULL * 1024 * 1024;
constexpr const char* kReportFileName = "krm2468-report.json";

std::wstring ToWide(const std::string& text) {
    return Utf8Text::ToWide(text);
}

std::string FromWide(const std::wstring& text) {
    return Utf8Text::FromWide(text);
}

// Letters compare without their case; the texts compared here have case only in Latin letters.
bool SameIgnoringCase(const std::string& left, const std::string& right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

// The whole of a regular file, when it is no larger than `limit`; none otherwise.
std::optional<std::string> ReadSmallFile(const std::string& path, std::uintmax_t limit) {
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size == 0 || size > limit) {
        return std::nullopt;
    }
    std::ifstream stream(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream || bytes.size() != size) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

CMainDlg::CMainDlg() : CDialog(kTemplateId), deviceOwner_(std::make_unique<CDeviceOwner>()) {
    OnCommand(kCloseButton, [this] { OnCloseButton(); });
    OnCommand(kStartButton, [this] { OnStart(); });
    // What the workers post reaches the window and goes to their owner, which tells the window
    // what to show. Device notifications are taken and ignored, except a lost link.
    for (const uint32_t id :
         {LinkNotice::kId, ProgressReport::kId, ResultReport::kId, StepReport::kId}) {
        OnMessage(id, [this, id](uintptr_t wParam, intptr_t lParam) -> intptr_t {
            deviceOwner_->Handle(Message{id, wParam, lParam});
            return 0;
        });
    }
    OnMessage(ModeReport::kId, [this](uintptr_t wParam, intptr_t lParam) -> intptr_t {
        const Message message{ModeReport::kId, wParam, lParam};
        const std::optional<ModeReport> report = ModeReport::Decode(message);
        // Opening the link and reading the versions take a moment.
        std::optional<CWaitCursor> wait;
        if (report && report->mode != kModeNoDevice) {
            wait.emplace();
        }
        deviceOwner_->Handle(message);
        return 0;
    });
    ListenToDeviceOwner();
}

CMainDlg::~CMainDlg() {
    // The update thread first: it uses the link and reads the package's slots until it ends.
    deviceOwner_->End();
    ForgetDeviceVersions();
    ReleaseSlots();
    progressDialog.DestroyWindow();
}

void CMainDlg::ListenToDeviceOwner() {
    CDeviceOwner::Listener listener;
    listener.mode = [this](DeviceMode mode, bool versionsRead) {
        OnDeviceModeChanged(mode, versionsRead);
    };
    listener.progress = [this](const UpdateProgress& progress) { ShowProgress(progress); };
    listener.step = [this](const UpdateState& step, uint32_t tick) { OnUpdateStep(step, tick); };
    listener.result = [this](int status) { OnUpdateFinished(status); };
    deviceOwner_->SetListener(std::move(listener));
}

bool CMainDlg::OnInitDialog() {
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        deviceVersions[kind].clear();
        slots[kind].versionText.clear();
    }
    state = Starting;
    statusId = 0;
    InitWindow();
    EnableWindow(false);
    ShowWindow(true);
    CenterWindow();
    UpdateWindow();
    CLicenseDlg licence;
    if (licence.DoModal(this) != IDOK) {
        state = Closing;
        EndProgram(2);
        return false;
    }
    BuildVersionGrid();
    return StartUp();
}

bool CMainDlg::StartUp() {
    const int failure = LoadPackageAndWatch();
    if (failure != 0) {
        Fail(failure);
        return false;
    }
    AcceptDroppedFiles(true);
    state = Ready;
    EnableWindow(true);
    return true;
}

// Under the wait cursor: 0, or the message that ends the start.
int CMainDlg::LoadPackageAndWatch() {
    CWaitCursor wait;
    // The workers post to this window, device notifications among them.
    deviceOwner_->PostTo(Handle());
    if (!LoadCarriedPackage()) {
        return TextIds::kPackageUnreadable;
    }
    ShowPackageVersions();
    return StartWatcher() == 0 ? TextIds::kDeviceNotFound : 0;
}

bool CMainDlg::LoadCarriedPackage() {
    const std::span<const uint8_t> package = Resources::Find("BIN", kPackageResource);
    if (package.empty()) {
        return false;
    }
    ReleaseSlots();
    const std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[package.size()]);
    if (!copy) {
        return false;
    }
    std::copy(package.begin(), package.end(), copy.get());
    return SplitPackage(copy.get(), package.size(), slots);
}

void CMainDlg::Fail(int messageId) {
    state = Closing;
    ShowError(messageId);
    EndProgram(3);
}

int CMainDlg::InitWindow() {
    const std::string saveReport = LoadText(kSaveReportItemText);
    if (!saveReport.empty()) {
        SystemMenu().AppendSeparator();
        SystemMenu().AppendItem(kSaveReportCommand, saveReport);
    }
    const std::string about = LoadText(TextIds::kAboutItem);
    if (!about.empty()) {
        SystemMenu().AppendSeparator();
        SystemMenu().AppendItem(IDM_ABOUTBOX, about);
    }
    SetIcons(kIconGroup, kLargeIconSize, kSmallIconSize);
    SetWindowText(AppTitle());
    SetDlgItemText(kHeading, LoadText(TextIds::kHeading));
    SetDlgItemText(kCurrentLabel, LoadText(TextIds::kCurrentVersion));
    SetDlgItemText(kUpdatedLabel, LoadText(TextIds::kUpdatedVersion));
    SetDlgItemText(kStartButton, LoadText(TextIds::kStart));
    if (HasDlgItem(kStatusLine)) {
        normalWeight = GetDlgItemFontWeight(kStatusLine);
        boldWeight = StatusFont::Bolder(normalWeight);
    }
    SetDlgItemText(kCloseButton, LoadText(TextIds::kCancel));
    return 1;
}

void CMainDlg::BuildVersionGrid() {
    const std::array<int, 3> templates = {kCurrentVersionTemplate, kUpdatedVersionTemplate,
                                          kTypeLabelTemplate};
    for (size_t row = 0; row < templates.size(); ++row) {
        if (!HasDlgItem(templates[row])) {
            continue;
        }
        const Rect place = GetDlgItemRect(templates[row]);
        for (size_t column = 0; column < kComponentKinds; ++column) {
            const int left = place.x + static_cast<int>(column) * (place.width + kGridGapPixels);
            grid[row][column] = CloneControl(templates[row], kGridIds[row][column],
                                             Rect{left, place.y, place.width, place.height});
        }
        ShowDlgItem(templates[row], false);
    }
    TieDlgItemToLabel(kCurrentVersionBox, kCurrentLabel);
    TieDlgItemToLabel(kUpdatedVersionBox, kUpdatedLabel);
}

void CMainDlg::SetGridText(int row, int column, const std::string& text) {
    const int id = grid[static_cast<size_t>(row)][static_cast<size_t>(column)];
    if (id != 0) {
        SetDlgItemText(id, text);
    }
}

void CMainDlg::OnDeviceModeChanged(DeviceMode mode, bool versionsRead) {
    if (HasFocus()) {
        GotoDlgCtrl(kCloseButton);
    } else {
        focusCancelOnActivate = 1;
    }
    if (mode == kModeNoDevice) {
        ForgetDeviceVersions();
        if (!HasWindow()) {
            return;
        }
        if (state == Starting || state == Ready) {
            // A device that is there but may not be opened is not missing: say what stops it.
            SetStatusMessage(AbsenceText());
            EnableDlgItem(kStartButton, false);
        } else if (retryOffered) {
            OfferRetry(kModeNoDevice);
        }
        ShowCurrentVersion(1);
        return;
    }
    if (versionsRead) {
        ReadDeviceVersions();
    }
    if (deviceOwner_->LinkBusy()) {
        KeepOffBusyDevice();
        return;
    }
    if (!HasWindow()) {
        return;
    }
    if (state == Starting || state == Ready) {
        SetStatusMessage(TextIds::kDeviceFound);
        EnableDlgItem(kStartButton, true);
    } else if (retryOffered) {
        OfferRetry(mode);
    }
    ShowCurrentVersion(0);
}

int CMainDlg::AbsenceText() const {
    if (deviceOwner_->DeviceBusy()) {
        return kDeviceBusyText;
    }
    return deviceOwner_->AccessDenied() ? kAccessDeniedText : TextIds::kNoDevice;
}

// Another program took the device's update lock after the watcher's probe: the owner has closed
// the link and has the device reported afresh, busy or free, at the watcher's next probe.
void CMainDlg::KeepOffBusyDevice() {
    ForgetDeviceVersions();
    if (!HasWindow()) {
        return;
    }
    if (state == Starting || state == Ready) {
        SetStatusMessage(kDeviceBusyText);
        EnableDlgItem(kStartButton, false);
    }
    ShowCurrentVersion(1);
}

void CMainDlg::ReadDeviceVersions() {
    const CLinkOwner::Versions& read = deviceOwner_->Versions();
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        deviceVersions[kind] = read[kind] ? FromWide(*read[kind]) : std::string("---");
    }
}

void CMainDlg::ShowCurrentVersion(int clear) {
    if (clear == 1) {
        for (std::string& version : deviceVersions) {
            version.clear();
        }
    }
    if (!slots[kKindUamc].Present()) {
        return;
    }
    if (!slots[kKindFwup].Present()) {
        SetGridText(0, 0, deviceVersions[kKindUamc]);
        return;
    }
    const bool uamcDiffers = ParseVersionValue(ToWide(deviceVersions[kKindUamc])) !=
                             ParseVersionValue(slots[kKindUamc].versionText);
    const bool fwupEqual = ParseVersionValue(ToWide(deviceVersions[kKindFwup])) ==
                           ParseVersionValue(slots[kKindFwup].versionText);
    SetGridText(0, 0,
                uamcDiffers || fwupEqual ? deviceVersions[kKindUamc] : deviceVersions[kKindFwup]);
}

void CMainDlg::ShowPackageVersions() {
    bool anyPresent = false;
    for (const ComponentSlot& slot : slots) {
        anyPresent = anyPresent || slot.Present();
    }
    if (!anyPresent) {
        return;
    }
    for (const auto& row : grid) {
        for (const int cell : row) {
            if (cell != 0) {
                ShowDlgItem(cell, false);
            }
        }
    }
    for (size_t row = 0; row < 2; ++row) {
        if (grid[row][0] != 0) {
            ShowDlgItem(grid[row][0], true);
        }
    }
    int column = 0;
    for (const ComponentSlot& slot : slots) {
        if (slot.Present()) {
            SetGridText(1, column++, FromWide(slot.versionText));
        }
    }
}

int CMainDlg::StartWatcher() {
    return deviceOwner_->Watch() ? 1 : 0;
}

void CMainDlg::ForgetDeviceVersions() {
    for (std::string& version : deviceVersions) {
        version.clear();
    }
}

void CMainDlg::ReleaseSlots() {
    for (ComponentSlot& slot : slots) {
        slot.Release();
    }
}

void CMainDlg::SetStatusMessage(int id) {
    if (!HasWindow() || !HasDlgItem(kStatusLine)) {
        return;
    }
    statusId = id;
    const bool warning = IsWarningStatus() == 1;
    SetDlgItemFontWeight(kStatusLine, warning ? boldWeight : normalWeight);
    SetDlgItemWarning(kStatusLine, warning ? LoadText(StatusFont::kWarningCueText) : std::string());
    SetDlgItemText(kStatusLine, LoadText(id));
}

int CMainDlg::IsWarningStatus() {
    return statusId == TextIds::kDeviceFound || statusId == TextIds::kNoDevice ||
                   statusId == TextIds::kUpdateFailed || statusId == kAccessDeniedText ||
                   statusId == kUpdateModeDeniedText || statusId == kDeviceBusyText
               ? 1
               : 0;
}

std::optional<Color> CMainDlg::OnCtlColor(int controlId) {
    if (controlId == kStatusLine && IsWarningStatus() == 1) {
        return StatusFont::kWarningColor;
    }
    return std::nullopt;
}

void CMainDlg::ShowError(int id) {
    CMessageBox::Show(this, LoadText(id), AppTitle(), MB_ICONERROR | MB_OK);
}

void CMainDlg::EndProgram(int exitCode) {
    CWinApp::PostQuitMessage(exitCode);
}

void CMainDlg::OnCloseButton() {
    state = Closing;
    EndProgram(2);
}

void CMainDlg::OnCancel() {
    const std::string button = GetDlgItemText(kCloseButton);
    if (SameIgnoringCase(button, LoadText(TextIds::kClose)) ||
        SameIgnoringCase(button, LoadText(TextIds::kCancel))) {
        state = Closing;
        EndProgram(2);
    }
}

void CMainDlg::OnSysCommand(uint32_t command) {
    if (command == SC_CLOSE) {
        if (state != Updating) {
            state = Closing;
            EndProgram(2);
        }
        return;
    }
    if ((command & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal(this);
    }
    if ((command & 0xFFF0u) == kSaveReportCommand) {
        OnSaveReport();
    }
}

void CMainDlg::OnDestroy() {
    state = Closing;
    CloseProgressDialog();
    // The watcher, then the update thread waited for, and the link closed only after it.
    deviceOwner_->End();
    ForgetDeviceVersions();
}

void CMainDlg::OnActivate(bool active) {
    if (active && focusCancelOnActivate == 1) {
        GotoDlgCtrl(kCloseButton);
    }
    focusCancelOnActivate = 0;
}

void CMainDlg::OnDropFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || state == Updating) {
        return;
    }
    const std::optional<std::string> bytes = ReadSmallFile(paths.front(), kLargestDroppedFile);
    if (!bytes) {
        ShowError(TextIds::kPackageUnreadable);
        return;
    }
    std::array<ComponentSlot, kComponentKinds> candidate;
    const std::span<const uint8_t> package(reinterpret_cast<const uint8_t*>(bytes->data()),
                                           bytes->size());
    // A package the split refuses (not whole, or a component failing its check) leaves the one
    // in use untouched.
    if (!SplitPackage(package, candidate)) {
        ShowError(TextIds::kPackageUnreadable);
        return;
    }
    slots = std::move(candidate);
    packageSource_ = "file";
    ShowPackageVersions();
    ShowCurrentVersion(0);
}

// --- The update run ---

void CMainDlg::OnStart() {
    if (!PassesStartChecks()) {
        return;
    }
    if (!AnyComponentNeedsUpdate()) {
        const int answer = CMessageBox::Show(this, LoadText(TextIds::kNoUpdateNeeded), AppTitle(),
                                             MB_ICONINFORMATION | MB_OKCANCEL);
        if (answer != IDOK || lastMode.load() == kModeNoDevice || state == Closing) {
            return;
        }
    }
    if (OpenProgressDialog() == 0) {
        FailStart();
        return;
    }
    const UpdateJob job = BuildJob();
    if (job.count == 0) {
        // Nothing to write: a dropped package was refused and none is loaded.
        CloseProgressDialog();
        ShowError(TextIds::kUpdateFailed);
        return;
    }
    if (deviceOwner_->UpdateRunning() || !HasWindow()) {
        CloseProgressDialog();
        FailStart();
        return;
    }
    progressDialog.Follow(job);
    BeginUpdateLog(job);
    if (deviceOwner_->StartUpdate(job)) {
        state = Updating;
        // A report written now would catch the update half-way.
        SystemMenu().EnableItem(kSaveReportCommand, false);
        ClearFailure();
        SetStatusMessage(TextIds::kUpdating);
        inhibitor.Acquire(AppTitle(), "Writing firmware into the KRM-2468");
        return;
    }
    updateLog_.reset();
    CloseProgressDialog();
    FailStart();
}

// What commonly stops an update, looked for while the device still runs its old firmware: a
// blocking finding ends the start, warnings leave the choice to the user.
bool CMainDlg::PassesStartChecks() {
    // Every process's open files are read: a moment on a busy system.
    const std::vector<PreflightCheck> checks = [] {
        CWaitCursor wait;
        return StartCheck::Run();
    }();
    lastChecks_ = checks;
    if (StartCheck::Findings(checks).empty()) {
        return true;
    }
    if (Preflight::AnyBlocking(checks)) {
        CMessageBox::Show(this, StartCheck::BlockedText(checks), AppTitle(), MB_ICONERROR | MB_OK);
        return false;
    }
    const int answer = CMessageBox::Show(this, StartCheck::WarningText(checks), AppTitle(),
                                         MB_ICONWARNING | MB_OKCANCEL);
    return answer == IDOK && lastMode.load() != kModeNoDevice && state != Closing;
}

bool CMainDlg::AnyComponentNeedsUpdate() const {
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (slots[kind].Present() &&
            NeedsUpdate(ToWide(deviceVersions[kind]), slots[kind].versionText)) {
            return true;
        }
    }
    return false;
}

UpdateJob CMainDlg::BuildJob() {
    return UpdateJob::OfSlots(slots);
}

void CMainDlg::FailStart() {
    ShowError(TextIds::kUpdateFailed);
    state = Closing;
    EndProgram(3);
}

// The bar's position, posted to the progress window while it is open.
void CMainDlg::ShowProgress(const UpdateProgress& progress) {
    if (progressTarget != 0) {
        CDialog::Post(progressTarget, CFirmUpProgressDlg::kProgressMessage,
                      static_cast<uintptr_t>(progress.Percent()), 0);
    }
}

void CMainDlg::BeginUpdateLog(const UpdateJob& job) {
    jobTags_.clear();
    for (uint32_t index = 0; index < job.count && index < job.entries.size(); ++index) {
        jobTags_.push_back(ComponentName(job.entries[index].kind));
    }
    updateLog_.emplace();
}

// The step goes on to the progress window, with the tick it began at, and into the log.
void CMainDlg::OnUpdateStep(const UpdateState& step, uint32_t tick) {
    if (progressTarget != 0) {
        CFirmUpProgressDlg::PostStep(progressTarget, step, tick);
    }
    if (!updateLog_ || updateLog_->Update().ended || step.phase == UpdatePhase::kIdle) {
        return;
    }
    updateLog_->Enter(step, step.index < jobTags_.size() ? jobTags_[step.index] : "", tick);
}

// The result, in the step the update thread decided it in.
void CMainDlg::EndUpdateLog(int status) {
    if (!updateLog_) {
        return;
    }
    const UpdateState decided = deviceOwner_->Outcome().endedIn;
    const bool entry =
        decided.phase == UpdatePhase::kWriting || decided.phase == UpdatePhase::kFinishing;
    const std::string tag =
        entry && decided.index < jobTags_.size() ? jobTags_[decided.index] : std::string();
    updateLog_->End(status, decided.phase == UpdatePhase::kIdle ? "" : PhaseKey(decided.phase),
                    tag);
}

int CMainDlg::OpenProgressDialog() {
    if (!progressDialog.Create(this)) {
        return 0;
    }
    progressTarget = progressDialog.Handle();
    progressDialog.ShowWindow(true);
    progressDialog.CenterWindow();
    EnableWindow(false);
    EnableDlgItem(kStartButton, false);
    EnableDlgItem(kCloseButton, false);
    return 1;
}

void CMainDlg::CloseProgressDialog() {
    progressTarget = 0;
    if (progressDialog.HasWindow()) {
        progressDialog.DestroyWindow();
    }
    EnableWindow(true);
    EnableDlgItem(kStartButton, true);
    EnableDlgItem(kCloseButton, true);
}

void CMainDlg::OnUpdateFinished(int status) {
    // Another program took the device between the last probe and Start; nothing was sent, so
    // the window goes back to waiting for it.
    state = status == kStatusDeviceBusy ? Ready : Finished;
    EndUpdateLog(status);
    SystemMenu().EnableItem(kSaveReportCommand, true);
    inhibitor.Release();
    if (state == Ready) {
        CloseProgressDialog();
        KeepOffBusyDevice();
        return;
    }
    // The owner has closed the link and has the watcher report its next probe whatever it finds,
    // the device back (its new versions are read on a new link) or away (after a failure, say
    // how to retry).
    ShowCurrentVersion(1);
    StartWatcher();
    CloseProgressDialog();
    BringWindowToTop();
    ShowResult(status);
}

void CMainDlg::ShowResult(int status) {
    const bool updateModeDenied = deviceOwner_->UpdateModeDenied();
    // A failure whose cause is known to be the missing rule says so, instead of 4006 alone.
    SetStatusMessage(status == 0        ? TextIds::kUpdated
                     : updateModeDenied ? kUpdateModeDeniedText
                                        : TextIds::kUpdateFailed);
    // Without access in update mode the same update would fail the same way: no second try.
    retryOffered = status != 0 && !updateModeDenied;
    ShowFailureReason(retryOffered ? FailureReasonText(status) : std::string());
    size_t column = 0;
    for (const ComponentSlot& slot : slots) {
        if (slot.Present() && column < kComponentKinds && grid[1][column] != 0) {
            EnableDlgItem(grid[1][column++], false);
        }
    }
    EnableDlgItem(kStartButton, false);
    SetDlgItemText(kCloseButton, LoadText(TextIds::kClose));
    GotoDlgCtrl(kCloseButton);
}

// The reason in words, from the status and the step the update thread decided it in.
std::string CMainDlg::FailureReasonText(int status) const {
    const UpdateOutcome& outcome = deviceOwner_->Outcome();
    const int reason = FailureReason(status, outcome.endedIn.phase);
    // The update thread tells the mismatch whenever it posts this status.
    if (reason != kReasonVersionMismatch || !outcome.mismatch ||
        outcome.mismatch->kind >= kComponentKinds) {
        return LoadText(reason == kReasonVersionMismatch ? kReasonUnexpectedAnswer : reason);
    }
    const UpdateOutcome::Mismatch& mismatch = *outcome.mismatch;
    const auto& tag = kComponentTag[mismatch.kind];
    const std::string name =
        Utf8Text::Trimmed(std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()));
    const std::string reads = mismatch.reads ? FromWide(*mismatch.reads) : std::string("---");
    return Utf8Text::Fill(LoadText(reason), {name, reads, FromWide(mismatch.written)});
}

// The reason sits under the status line. The window grows by its height while it shows, the
// buttons moving down with it, so a window without a failure keeps its size.
void CMainDlg::ShowFailureReason(const std::string& text) {
    if (!HasDlgItem(kFailureReason) || !HasDlgItem(kStatusLine)) {
        return;
    }
    SetDlgItemText(kFailureReason, text);
    const bool show = !text.empty();
    if (IsDlgItemVisible(kFailureReason) == show) {
        return;
    }
    const int room = GetDlgItemRect(kFailureReason).Bottom() - GetDlgItemRect(kStatusLine).Bottom();
    const int shift = show ? room : -room;
    for (const int id : {kStartButton, kCloseButton}) {
        if (HasDlgItem(id)) {
            Rect place = GetDlgItemRect(id);
            place.y += shift;
            MoveDlgItem(id, place);
        }
    }
    const Rect client = GetClientRect();
    SetClientSize(client.width, client.height + shift);
    ShowDlgItem(kFailureReason, show);
}

// After a failed update the status line keeps the failure as its first line; the second says
// where the device is now and what to do. A device back in either mode may be updated again.
void CMainDlg::OfferRetry(DeviceMode mode) {
    const int hint = mode == kModeNoDevice ? kReconnectHint
                     : mode == kModeUpdate ? kRetryInUpdateModeHint
                                           : kRetryHint;
    SetStatusMessage(TextIds::kUpdateFailed);
    SetDlgItemText(kStatusLine, LoadText(TextIds::kUpdateFailed) + "\n" + LoadText(hint));
    EnableDlgItem(kStartButton, mode != kModeNoDevice);
}

// A new update starts: the last one's failure, its reason and its greyed boxes go.
void CMainDlg::ClearFailure() {
    retryOffered = false;
    ShowFailureReason(std::string());
    for (const int box : grid[1]) {
        if (box != 0) {
            EnableDlgItem(box, true);
        }
    }
}

// --- The support report ---

SupportReport CMainDlg::Report() {
    WindowReport::Facts facts;
    facts.packageSource = packageSource_;
    facts.slots = &slots;
    facts.versions = deviceVersions;
    if (!lastChecks_) {
        // No Start yet: the checks as they stand now.
        CWaitCursor wait;
        facts.checks = StartCheck::Run();
    } else {
        facts.checks = *lastChecks_;
    }
    if (updateLog_) {
        facts.update = updateLog_->Update();
    }
    return WindowReport::Of(facts);
}

// Nothing is written unless the user accepts a name; a failure says why, a success where.
void CMainDlg::OnSaveReport() {
    if (state == Updating) {
        return;
    }
    CFileDialog dialog(false, "json", ReportPath(), LoadText(kReportFilter));
    dialog.SetTitle(LoadText(kSaveReportTitle));
    if (dialog.DoModal(this) != IDOK) {
        return;
    }
    const std::string path = dialog.GetPathName();
    std::error_code error;
    reportFolder_ = std::filesystem::absolute(path, error).parent_path().string();
    const std::string shown = std::filesystem::path(path).make_preferred().string();
    std::string reason;
    if (!Report().WriteTo(path, &reason)) {
        CMessageBox::Show(this, Utf8Text::Fill(LoadText(kReportNotSaved), {shown}) + "\n" + reason,
                          AppTitle(), MB_ICONERROR | MB_OK);
        return;
    }
    CMessageBox::Show(this, Utf8Text::Fill(LoadText(kReportSaved), {shown}), AppTitle(),
                      MB_ICONINFORMATION | MB_OK);
}

// The folder saved in last, else the user's documents (or home) folder.
std::string CMainDlg::ReportPath() const {
    std::string folder = reportFolder_;
    if (folder.empty()) {
        folder = CFileDialog::DocumentsFolder();
    }
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        folder = CFileDialog::HomeFolder();
    }
    return (std::filesystem::path(folder) / kReportFileName).string();
}

}  // namespace krm
