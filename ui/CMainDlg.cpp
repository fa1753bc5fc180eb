#include "ui/CMainDlg.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStandardPaths>
#include <memory>

#include "device/CommandStatus.h"
#include "firmware/SplitPackage.h"
#include "firmware/Versions.h"
#include "framework/CFileDialog.h"
#include "framework/CIconResource.h"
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
constexpr qint64 kLargestDroppedFile = 64LL * 1024 * 1024;
constexpr const char* kReportFileName = "krm2468-report.json";

std::wstring ToWide(const QString& text) {
    return text.toStdWString();
}

QString FromWide(const std::wstring& text) {
    return QString::fromStdWString(text);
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
    Widget()->repaint();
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
        return 5002;
    }
    ShowPackageVersions();
    return StartWatcher() == 0 ? 5001 : 0;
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
    const QString saveReport = LoadText(kSaveReportItemText);
    if (!saveReport.isEmpty()) {
        SystemMenu().AppendSeparator();
        SystemMenu().AppendItem(kSaveReportCommand, saveReport);
    }
    const QString about = LoadText(501);
    if (!about.isEmpty()) {
        SystemMenu().AppendSeparator();
        SystemMenu().AppendItem(IDM_ABOUTBOX, about);
    }
    SetIcons(CIconResource::Load(kIconGroup, kLargeIconSize),
             CIconResource::Load(kIconGroup, kSmallIconSize));
    SetWindowText(AppTitle());
    SetDlgItemText(kHeading, LoadText(604));
    SetDlgItemText(kCurrentLabel, LoadText(605));
    SetDlgItemText(kUpdatedLabel, LoadText(606));
    SetDlgItemText(kStartButton, LoadText(607));
    if (QWidget* status = GetDlgItem(kStatusLine)) {
        normalFont = status->font();
        boldFont = StatusFont::Bolder(normalFont);
    }
    SetDlgItemText(kCloseButton, LoadText(601));
    return 1;
}

void CMainDlg::BuildVersionGrid() {
    const std::array<int, 3> templates = {kCurrentVersionTemplate, kUpdatedVersionTemplate,
                                          kTypeLabelTemplate};
    for (size_t row = 0; row < templates.size(); ++row) {
        QWidget* model = GetDlgItem(templates[row]);
        if (model == nullptr) {
            continue;
        }
        const QRect place = model->geometry();
        for (size_t column = 0; column < kComponentKinds; ++column) {
            const int left =
                place.left() + static_cast<int>(column) * (place.width() + kGridGapPixels);
            grid[row][column] =
                CloneControl(templates[row], kGridIds[row][column],
                             QRect(left, place.top(), place.width(), place.height()));
        }
        model->hide();
    }
    TieDlgItemToLabel(kCurrentVersionBox, kCurrentLabel);
    TieDlgItemToLabel(kUpdatedVersionBox, kUpdatedLabel);
}

void CMainDlg::SetGridText(int row, int column, const QString& text) {
    const auto at = static_cast<size_t>(column);
    const int id = kGridIds[static_cast<size_t>(row)][at];
    if (id != 0) {
        SetDlgItemText(id, text);
    } else if (auto* label = qobject_cast<QLabel*>(grid[static_cast<size_t>(row)][at])) {
        label->setText(text);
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
        SetStatusMessage(4000);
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
    return deviceOwner_->AccessDenied() ? kAccessDeniedText : 4001;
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
        deviceVersions[kind] = read[kind] ? FromWide(*read[kind]) : QStringLiteral("---");
    }
}

void CMainDlg::ShowCurrentVersion(int clear) {
    if (clear == 1) {
        for (QString& version : deviceVersions) {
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
    for (auto& row : grid) {
        for (QWidget* cell : row) {
            if (cell != nullptr) {
                cell->hide();
            }
        }
    }
    for (size_t row = 0; row < 2; ++row) {
        if (grid[row][0] != nullptr) {
            grid[row][0]->show();
        }
    }
    int column = 0;
    for (const ComponentSlot& slot : slots) {
        if (slot.Present()) {
            SetGridText(1, column++, FromWide(slot.versionText));
        }
    }
    Widget()->update();
}

int CMainDlg::StartWatcher() {
    return deviceOwner_->Watch() ? 1 : 0;
}

void CMainDlg::ForgetDeviceVersions() {
    for (QString& version : deviceVersions) {
        version.clear();
    }
}

void CMainDlg::ReleaseSlots() {
    for (ComponentSlot& slot : slots) {
        slot.Release();
    }
}

void CMainDlg::SetStatusMessage(int id) {
    if (!HasWindow() || GetDlgItem(kStatusLine) == nullptr) {
        return;
    }
    statusId = id;
    const bool warning = IsWarningStatus() == 1;
    SetDlgItemFont(kStatusLine, warning && boldFont ? *boldFont : normalFont);
    SetDlgItemWarning(kStatusLine, warning ? LoadText(StatusFont::kWarningCueText) : QString());
    SetDlgItemText(kStatusLine, LoadText(id));
}

int CMainDlg::IsWarningStatus() {
    return statusId == 4000 || statusId == 4001 || statusId == 4006 ||
                   statusId == kAccessDeniedText || statusId == kUpdateModeDeniedText ||
                   statusId == kDeviceBusyText
               ? 1
               : 0;
}

std::optional<QColor> CMainDlg::OnCtlColor(int controlId) {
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
    const QString button = GetDlgItemText(kCloseButton).left(63);
    if (button.compare(LoadText(600), Qt::CaseInsensitive) == 0 ||
        button.compare(LoadText(601), Qt::CaseInsensitive) == 0) {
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

void CMainDlg::OnDropFiles(const QStringList& paths) {
    if (paths.isEmpty() || state == Updating) {
        return;
    }
    QFile file(paths.first());
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kLargestDroppedFile) {
        ShowError(5002);
        return;
    }
    const QByteArray bytes = file.readAll();
    std::array<ComponentSlot, kComponentKinds> candidate;
    const std::span<const uint8_t> package(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                           static_cast<size_t>(bytes.size()));
    // A package the split refuses (not whole, or a component failing its check) leaves the one
    // in use untouched.
    if (bytes.size() != file.size() || !SplitPackage(package, candidate)) {
        ShowError(5002);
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
        const int answer =
            CMessageBox::Show(this, LoadText(4003), AppTitle(), MB_ICONINFORMATION | MB_OKCANCEL);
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
        ShowError(4006);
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
        SetStatusMessage(4004);
        inhibitor.Acquire(AppTitle(), QStringLiteral("Writing firmware into the KRM-2468"));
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
    if (StartCheck::Findings(checks).isEmpty()) {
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
    ShowError(4006);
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
    SetStatusMessage(status == 0 ? 4005 : updateModeDenied ? kUpdateModeDeniedText : 4006);
    // Without access in update mode the same update would fail the same way: no second try.
    retryOffered = status != 0 && !updateModeDenied;
    ShowFailureReason(retryOffered ? FailureReasonText(status) : QString());
    size_t column = 0;
    for (const ComponentSlot& slot : slots) {
        if (slot.Present() && column < kComponentKinds && grid[1][column] != nullptr) {
            grid[1][column++]->setEnabled(false);
        }
    }
    EnableDlgItem(kStartButton, false);
    SetDlgItemText(kCloseButton, LoadText(600));
    GotoDlgCtrl(kCloseButton);
}

// The reason in words, from the status and the step the update thread decided it in.
QString CMainDlg::FailureReasonText(int status) const {
    const UpdateOutcome& outcome = deviceOwner_->Outcome();
    const int reason = FailureReason(status, outcome.endedIn.phase);
    // The update thread tells the mismatch whenever it posts this status.
    if (reason != kReasonVersionMismatch || !outcome.mismatch ||
        outcome.mismatch->kind >= kComponentKinds) {
        return LoadText(reason == kReasonVersionMismatch ? kReasonUnexpectedAnswer : reason);
    }
    const UpdateOutcome::Mismatch& mismatch = *outcome.mismatch;
    const auto& tag = kComponentTag[mismatch.kind];
    const QString name =
        QString::fromLatin1(reinterpret_cast<const char*>(tag.data()), tag.size()).trimmed();
    const QString reads = mismatch.reads ? FromWide(*mismatch.reads) : QStringLiteral("---");
    return LoadText(reason).arg(name, reads, FromWide(mismatch.written));
}

// The reason sits under the status line. The window grows by its height while it shows, the
// buttons moving down with it, so a window without a failure keeps its size.
void CMainDlg::ShowFailureReason(const QString& text) {
    QWidget* reason = GetDlgItem(kFailureReason);
    QWidget* status = GetDlgItem(kStatusLine);
    if (reason == nullptr || status == nullptr) {
        return;
    }
    SetDlgItemText(kFailureReason, text);
    const bool show = !text.isEmpty();
    if (reason->isHidden() != show) {
        return;
    }
    const int room = reason->geometry().bottom() - status->geometry().bottom();
    const int shift = show ? room : -room;
    for (const int id : {kStartButton, kCloseButton}) {
        if (QWidget* button = GetDlgItem(id)) {
            button->move(button->pos() + QPoint(0, shift));
        }
    }
    QDialog* window = Widget();
    window->setFixedSize(window->width(), window->height() + shift);
    ShowDlgItem(kFailureReason, show);
}

// After a failed update the status line keeps the failure as its first line; the second says
// where the device is now and what to do. A device back in either mode may be updated again.
void CMainDlg::OfferRetry(DeviceMode mode) {
    const int hint = mode == kModeNoDevice ? kReconnectHint
                     : mode == kModeUpdate ? kRetryInUpdateModeHint
                                           : kRetryHint;
    SetStatusMessage(4006);
    SetDlgItemText(kStatusLine, LoadText(4006) + QLatin1Char('\n') + LoadText(hint));
    EnableDlgItem(kStartButton, mode != kModeNoDevice);
}

// A new update starts: the last one's failure, its reason and its greyed boxes go.
void CMainDlg::ClearFailure() {
    retryOffered = false;
    ShowFailureReason(QString());
    for (QWidget* box : grid[1]) {
        if (box != nullptr) {
            box->setEnabled(true);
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
    CFileDialog dialog(false, QStringLiteral("json"), ReportPath(), LoadText(kReportFilter));
    dialog.SetTitle(LoadText(kSaveReportTitle));
    if (dialog.DoModal(this) != IDOK) {
        return;
    }
    const QString path = dialog.GetPathName();
    reportFolder_ = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(path);
    std::string reason;
    if (!Report().WriteTo(path.toStdString(), &reason)) {
        CMessageBox::Show(this,
                          LoadText(kReportNotSaved).arg(shown) + QLatin1Char('\n') +
                              QString::fromLocal8Bit(reason),
                          AppTitle(), MB_ICONERROR | MB_OK);
        return;
    }
    CMessageBox::Show(this, LoadText(kReportSaved).arg(shown), AppTitle(),
                      MB_ICONINFORMATION | MB_OK);
}

// The folder saved in last, else the user's documents (or home) folder.
QString CMainDlg::ReportPath() const {
    QString folder = reportFolder_;
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return QDir(folder).filePath(QString::fromLatin1(kReportFileName));
}

}  // namespace krm
