// ui_screenshots DIR: a PNG of every dialog and message box in the three languages, drawn on the
// offscreen platform with the emulated KRM-2468 on the in-process bus. Each picture carries a
// plain title bar with the window's title, which the offscreen platform does not draw.
#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "demo/CDevicePanel.h"
#include "emulator/CModelSettingsParser.h"
#include "emulator/bus/CBusDeviceAdapter.h"
#include "framework/CMessageBox.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CKinsokuBreaker.h"
#include "platform/Clock.h"
#include "platform/EmulatedHidBus.h"
#include "preflight/Preflight.h"
#include "tests/ui/ModalDriver.h"
#include "ui/AppText.h"
#include "ui/CAboutDlg.h"
#include "ui/CAppFacts.h"
#include "ui/CFirmUpProgressDlg.h"
#include "ui/CLicenseDlg.h"
#include "ui/CUpdaterDlg.h"
#include "ui/StartCheck.h"
#include "ui/Utf8Text.h"
#include "workers/WorkerMessages.h"

namespace krm {
namespace {

// Drives the real dialogs into chosen states and writes a picture of each, once per language. main
// sets up the process-wide clock speed and application facts, then ShootLanguage goes through the
// windows; each Shoot function brings its window to a state and hands it to Shooter, which grabs,
// frames and saves it. The language index used for these file prefixes is also stored in
// CAppFacts, and that must happen before any text is loaded. Results travel back as one bool: a
// failure in one group of pictures doesn't stop the next group, but does skip the remaining
// pictures within a scenario whose states build on each other.
const char* const kLanguageNames[] = {"en", "ja", "zh"};

// Holds the output directory and turns windows into files. The static functions only compose
// pixmaps, so a caller can combine several windows before passing the result to Write.
class Shooter {
  public:
    explicit Shooter(QString directory) : directory_(std::move(directory)) {}

    // For a picture of a single window; composed pictures go straight to Write.
    bool Save(QWidget* window, int language, const char* name) {
        return Write(Framed(window), language, name);
    }

    bool Write(const QPixmap& picture, int language, const char* name) {
        // With directory "out", language 1 and name "about" this gives out/ja-about.png. The three
        // arguments are substituted in one call, so a percent sign in the directory isn't taken
        // for a marker.
        const QString path =
            QStringLiteral("%1/%2-%3.png").arg(directory_, kLanguageNames[language], name);
        // The .png suffix selects the format. A failed write is printed and returned, not thrown,
        // so the run goes on to the other pictures.
        const bool saved = picture.save(path);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
        return saved;
    }

    // The window's client area under a plain title bar.
    static QPixmap Framed(QWidget* window) {
        // grab renders the widget itself, without any window frame, which is why the bar is
        // painted by hand below.
        const QPixmap client = window->grab();
        const int bar = 26;
        // One pixel of border on the left, right and bottom, and the bar on top: a 400 by 300
        // client area becomes 402 by 327. The fill colour is what shows as bar and border.
        // WithPopup relies on the same offsets of 1 and 26, so they have to change together.
        QPixmap framed(client.width() + 2, client.height() + bar + 1);
        framed.fill(QColor(0x3C, 0x3F, 0x45));
        QPainter painter(&framed);
        painter.drawPixmap(1, bar, client);
        const QIcon icon = window->windowIcon();
        int textLeft = 8;
        if (!icon.isNull()) {
            // A 16 pixel icon at y 5 sits centred in the 26 pixel bar, and the title then starts
            // at 28, leaving 6 pixels on either side of the icon.
            painter.drawPixmap(6, 5, icon.pixmap(16, 16));
            textLeft = 28;
        }
        painter.setPen(Qt::white);
        painter.setFont(window->font());
        painter.drawText(QRect(textLeft, 0, framed.width() - textLeft, bar), Qt::AlignVCenter,
                         window->windowTitle());
        // The painter has to let go of the pixmap before it is returned.
        painter.end();
        return framed;
    }

    // The demo as a desktop shows it: the main window, the progress window over it when there is
    // one, and the device panel to the right.
    static QPixmap Desktop(QWidget* main, QWidget* progress, QWidget* panel) {
        // `progress` may be null; its picture then stays a null pixmap of width 0, and the margin
        // below falls back to the plain gap.
        const QPixmap mainPicture = Framed(main);
        const QPixmap panelPicture = Framed(panel);
        const QPixmap progressPicture = progress != nullptr ? Framed(progress) : QPixmap();
        const int gap = 16;
        // Room for a progress window wider than the main window it is centred over.
        const int left = gap + std::max(0, (progressPicture.width() - mainPicture.width()) / 2);
        QPixmap desktop(left + mainPicture.width() + left + panelPicture.width() + gap,
                        gap + std::max(mainPicture.height(), panelPicture.height()) + gap);
        desktop.fill(QColor(0x2E, 0x4A, 0x62));
        QPainter painter(&desktop);
        painter.drawPixmap(left, gap, mainPicture);
        painter.drawPixmap(2 * left + mainPicture.width(), gap, panelPicture);
        if (progress != nullptr) {
            const QPoint centre(left + mainPicture.width() / 2, gap + mainPicture.height() / 2);
            painter.drawPixmap(
                centre - QPoint(progressPicture.width() / 2, progressPicture.height() / 2),
                progressPicture);
        }
        painter.end();
        return desktop;
    }

    // The window with a popup of its own (the context menu) drawn where it opened.
    static QPixmap WithPopup(QWidget* window, QWidget* popup) {
        const QPixmap framed = Framed(window);
        const QPixmap menu = popup->grab();
        // The client area starts one pixel in and under the title bar.
        const QPoint at = popup->pos() - window->mapToGlobal(QPoint(0, 0)) + QPoint(1, 26);
        // The picture grows when the menu reaches past the frame: a menu 150 wide at x 300 over a
        // frame 402 wide needs 450. The area outside the frame keeps the desktop colour.
        QPixmap picture(std::max(framed.width(), at.x() + menu.width()),
                        std::max(framed.height(), at.y() + menu.height()));
        picture.fill(QColor(0x2E, 0x4A, 0x62));
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, framed);
        painter.drawPixmap(at, menu);
        painter.end();
        return picture;
    }

  private:
    QString directory_;
};

// `settings` is a comma-separated list of name=value pairs. The device refers to `bus`, so callers
// stop it before they take the bus away.
std::shared_ptr<CBusDeviceAdapter> PlugDevice(EmulatedHidBus& bus, const char* settings) {
    ModelSettings model;
    CModelSettingsParser::Parse(settings, &model);
    auto device = CBusDeviceAdapter::Create(bus, model);
    device->Start();
    return device;
}

// Shows the dialog without a modal loop, so control comes back here to take the picture. `prepare`
// runs after Create and ShowWindow because it posts messages to the dialog's handle. A dialog that
// can't be created gives false and no picture.
bool ShootModeless(CDialog& dialog, Shooter& shooter, int language, const char* name,
                   const std::function<void()>& prepare = {}) {
    if (!dialog.Create(nullptr)) {
        return false;
    }
    dialog.ShowWindow(true);
    if (prepare) {
        prepare();
    }
    // Runs the event loop, so that messages posted by `prepare` are handled and the window is
    // painted before the grab.
    QTest::qWait(50);
    const bool saved = shooter.Save(CDialogFace::Widget(dialog), language, name);
    dialog.DestroyWindow();
    return saved;
}

// The context menu a right click in the window's middle opens, its first item highlighted.
bool ShootContextMenu(Shooter& shooter, int language, QWidget* window) {
    // The timer is armed before the click is sent, because sendEvent doesn't return while the
    // menu's loop runs. The lambda sets this variable from inside that loop; without a popup it
    // stays false.
    bool saved = false;
    // Runs in the menu's own loop, once it is on the screen.
    QTimer::singleShot(0, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        if (menu == nullptr) {
            return;
        }
        QTest::keyClick(menu, Qt::Key_Down);
        saved = shooter.Write(Shooter::WithPopup(window, menu), language, "main-context-menu");
        // Closes the menu, which ends its loop and lets the sendEvent below return.
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    const QPoint middle = window->rect().center();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, middle, window->mapToGlobal(middle));
    QCoreApplication::sendEvent(window, &rightClick);
    return saved;
}

// Uses show rather than exec, so the box doesn't block waiting for an answer. `buttons` must
// contain Ok, since its text is set without a check; Cancel is optional.
bool ShootBox(Shooter& shooter, int language, const char* name, const std::string& text,
              QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(AppTitle()));
    box.setText(CKinsokuBreaker::Join(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    box.setIcon(icon);
    // The buttons exist only after this call, so their texts are set afterwards. 599 and 601 are
    // the same texts ShootLanguage gives to CMessageBox.
    box.setStandardButtons(buttons);
    box.button(QMessageBox::Ok)->setText(QString::fromStdString(LoadText(599)));
    if (buttons.testFlag(QMessageBox::Cancel)) {
        box.button(QMessageBox::Cancel)->setText(QString::fromStdString(LoadText(601)));
    }
    box.show();
    QTest::qWait(50);
    return shooter.Save(&box, language, name);
}

// Looks the text up in the language currently set in CAppFacts.
bool ShootBox(Shooter& shooter, int language, const char* name, int textId, QMessageBox::Icon icon,
              QMessageBox::StandardButtons buttons) {
    return ShootBox(shooter, language, name, LoadText(textId), icon, buttons);
}

// The boxes Start shows: every blocking finding at once, and every warning at once.
bool ShootStartChecks(Shooter& shooter, int language) {
    // The findings are written out by hand, so the boxes look the same whatever the state of the
    // machine that takes the pictures.
    const std::vector<PreflightCheck> blocked = {
        {Preflight::kAccessUpdate, Verdict::kBlocking, "", "", {}},
        {Preflight::kUpdateLock, Verdict::kBlocking, "", "", {}},
    };
    const std::vector<PreflightCheck> warned = {
        {Preflight::kHolders, Verdict::kWarning, "", "", {{"holders", "hidviewer (pid 4711)"}}},
        {Preflight::kUsbPath, Verdict::kWarning, "", "", {{"hubs", "2"}}},
        {Preflight::kPower, Verdict::kWarning, "", "", {{"capacity", "12"}}},
    };
    const bool saved =
        ShootBox(shooter, language, "box-start-blocked", StartCheck::BlockedText(blocked),
                 QMessageBox::Critical, QMessageBox::Ok);
    // The call stands before `saved`, so the warning box is still shot when the blocked one
    // failed.
    return ShootBox(shooter, language, "box-start-warning", StartCheck::WarningText(warned),
                    QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel) &&
           saved;
}

// Takes one main window through a chain of device states, each starting from the one before. Once
// a state isn't reached in time, `saved` turns false and the remaining waits and pictures are
// skipped, while the device steps and the teardown still run.
bool ShootMainWindow(Shooter& shooter, int language) {
    EmulatedHidBus bus;
    HidBus::Install(&bus);
    test::ModalDriver modals;
    // The answer to the licence is queued before the dialog is created, so it is ready when the
    // licence asks.
    modals.Then(test::ModalDriver::AcceptLicence());
    auto dialog = std::make_unique<CUpdaterDlg>();
    bool saved = dialog->Create(nullptr);
    // Keeps handling events while it polls, for up to 10 seconds, and gives false on timeout.
    const auto statusIs = [&](int id) {
        return QTest::qWaitFor([&] { return dialog->StatusId() == id; }, 10000);
    };
    saved = saved && statusIs(4001) &&
            shooter.Save(CDialogFace::Widget(*dialog), language, "main-no-device");
    auto device = PlugDevice(bus, "uamc=3.12,fwup=3.12");
    // Access is refused by path, which is known only once the device exists.
    bus.SetOpenable(device->Path(), false);
    saved = saved && statusIs(CMainDlg::kAccessDeniedText) &&
            shooter.Save(CDialogFace::Widget(*dialog), language, "main-access-denied");
    bus.SetOpenable(device->Path(), true);
    saved = saved && statusIs(4000) &&
            shooter.Save(CDialogFace::Widget(*dialog), language, "main-device");
    saved = saved && ShootContextMenu(shooter, language, CDialogFace::Widget(*dialog));
    // A failure with the device away, then back: the reason stays, Start comes back. -18 has
    // the longest reason in Japanese.
    device->Unplug();
    // The window has to show the device as away before the failure is posted, so the two arrive in
    // a fixed order.
    saved = saved && statusIs(4001);
    // No update runs here: the failed result is encoded and posted to the window directly.
    const Message failed = ResultReport{-18}.Encode();
    CDialog::Post(dialog->Handle(), failed.id, failed.wParam, failed.lParam);
    // Once the watcher has reported the device away, the second line says so.
    saved =
        saved && QTest::qWaitFor([&] {
            return dialog->GetDlgItemText(CMainDlg::kStatusLine).find('\n') != std::string::npos;
        }) &&
        shooter.Save(CDialogFace::Widget(*dialog), language, "main-failed");
    // Back in update mode, the longer of the two texts that offer a second try.
    device->WithModel([](CDeviceModel& model) {
        model.SetMode(ModelMode::Update);
        return 0;
    });
    device->Plug();
    saved = saved &&
            QTest::qWaitFor([&] { return dialog->IsDlgItemEnabled(CMainDlg::kStartButton); }) &&
            shooter.Save(CDialogFace::Widget(*dialog), language, "main-retry");
    // The window goes first, while device and bus still exist; then the device stops, and the
    // installed pointer is cleared before the local bus goes out of scope.
    dialog->DestroyWindow();
    dialog.reset();
    device->Stop();
    HidBus::Install(nullptr);
    return saved;
}

// Runs two whole updates against the emulated device, the first failing and the second succeeding,
// with the device panel beside the main window.
bool ShootDemo(Shooter& shooter, int language) {
    EmulatedHidBus bus;
    HidBus::Install(&bus);
    // Full-speed timing, so the shot in the middle of the transfer finds it still running.
    auto device = PlugDevice(bus, "uamc=3.12,fwup=3.12,report-ms=1");
    CDevicePanel panel(*device);
    panel.Create(nullptr);
    panel.ShowWindow(true);
    test::ModalDriver modals;
    modals.Then(test::ModalDriver::AcceptLicence());
    auto dialog = std::make_unique<CUpdaterDlg>();
    bool saved = dialog->Create(nullptr);
    // Allows 60 seconds, far more than the main window scenario, because whole transfers run
    // inside these waits.
    const auto waitFor = [](const std::function<bool()>& done) {
        return QTest::qWaitFor(done, 60000);
    };
    saved = saved && waitFor([&] { return dialog->StatusId() == 4000; });
    // The status speaks for the main window only; this extra time lets the panel catch up before
    // both are drawn.
    QTest::qWait(300);
    saved = saved && shooter.Write(Shooter::Desktop(CDialogFace::Widget(*dialog), nullptr,
                                                    CDialogFace::Widget(panel)),
                                   language, "demo-before");
    // A first update the device turns down, and the device back for a second try.
    panel.ArmFault(2);
    dialog->ClickDlgItem(CMainDlg::kStartButton);
    // Finished alone isn't enough: Start must be enabled again for the second try, and the version
    // box must show the old 3.12.
    saved = saved && waitFor([&] {
                return dialog->State() == CMainDlg::Finished &&
                       dialog->IsDlgItemEnabled(CMainDlg::kStartButton) &&
                       dialog->GetDlgItemText(CMainDlg::kCurrentVersionBox) == "3.12";
            });
    QTest::qWait(300);
    saved = saved && shooter.Write(Shooter::Desktop(CDialogFace::Widget(*dialog), nullptr,
                                                    CDialogFace::Widget(panel)),
                                   language, "demo-failed");
    // The fault is cleared before the second click, so this update can go through.
    panel.ArmFault(0);
    dialog->ClickDlgItem(CMainDlg::kStartButton);
    // Polls until the bar reaches at least 35, so the picture may show a slightly higher value.
    saved = saved && waitFor([&] { return dialog->ProgressDialog().ProgressPosition() >= 35; });
    saved = saved && shooter.Write(Shooter::Desktop(CDialogFace::Widget(*dialog),
                                                    CDialogFace::Widget(dialog->ProgressDialog()),
                                                    CDialogFace::Widget(panel)),
                                   language, "demo-during");
    // The version 3.13 tells this end from that of the failed run, which also left the state at
    // Finished.
    saved = saved && waitFor([&] {
                return dialog->State() == CMainDlg::Finished &&
                       dialog->GetDlgItemText(CMainDlg::kCurrentVersionBox) == "3.13";
            });
    QTest::qWait(300);
    saved = saved && shooter.Write(Shooter::Desktop(CDialogFace::Widget(*dialog), nullptr,
                                                    CDialogFace::Widget(panel)),
                                   language, "demo-after");
    dialog->DestroyWindow();
    dialog.reset();
    device->Stop();
    HidBus::Install(nullptr);
    return saved;
}

// The progress window in a step: the carried package's two components, the step entered
// `secondsAgo` ago; while writing, enough already written for the time left.
bool ShootProgressStep(Shooter& shooter, int language, const char* name, UpdatePhase phase,
                       int position) {
    constexpr uint32_t kUamcLength = 2400000;
    constexpr uint32_t kSecondsAgo = 42;
    CFirmUpProgressDlg progress;
    return ShootModeless(progress, shooter, language, name, [&] {
        UpdateJob job;
        // Only lengths, kinds and versions are filled in; the data pointers stay null, as nothing
        // is transferred here.
        job.entries[0] = UpdateEntry{nullptr, kUamcLength, nullptr, 0, kKindUamc, L"3.13"};
        job.entries[1] = UpdateEntry{nullptr, 300000, nullptr, 0, kKindFwup, L"3.13"};
        job.count = 2;
        progress.Follow(job);
        // Unsigned arithmetic keeps this right shortly after the counter starts: at tick 10000,
        // subtracting 42000 wraps around, and adding 42000 again below gives 10000.
        const uint32_t began = Clock::TickCount() - kSecondsAgo * 1000;
        CFirmUpProgressDlg::PostStep(progress.Handle(), {phase, 0, 0}, began);
        if (phase == UpdatePhase::kWriting) {
            // A second report of the same step, dated now: 1,200,000 of the first component's
            // 2,400,000 written in 42 seconds. The first report, with nothing written, has to come
            // before it to give the starting point.
            CFirmUpProgressDlg::PostStep(progress.Handle(), {phase, 0, kUamcLength / 2},
                                         began + kSecondsAgo * 1000);
        }
        CDialog::Post(progress.Handle(), CFirmUpProgressDlg::kProgressMessage,
                      static_cast<uintptr_t>(position), 0);
    });
}

// Takes every picture of one language. Each call stands before `&& saved`, so it runs even after
// an earlier failure and the result still remembers that failure.
bool ShootLanguage(Shooter& shooter, int language) {
    CAppFacts::Current().languageIndex = language;
    // The button texts are handed over as loaded strings, so they are set again for each language,
    // after the index has changed.
    CMessageBox::SetButtonTexts(LoadText(599), LoadText(601));
    bool saved = true;
    CLicenseDlg licence;
    saved = ShootModeless(licence, shooter, language, "licence") && saved;
    CAboutDlg about;
    saved = ShootModeless(about, shooter, language, "about") && saved;
    CFirmUpProgressDlg progress;
    saved = ShootModeless(progress, shooter, language, "progress",
                          [&progress] {
                              CDialog::Post(progress.Handle(), CFirmUpProgressDlg::kProgressMessage,
                                            42, 0);
                          }) &&
            saved;
    saved = ShootProgressStep(shooter, language, "progress-restarting",
                              UpdatePhase::kEnteringUpdateMode, 0) &&
            saved;
    saved = ShootProgressStep(shooter, language, "progress-time-left", UpdatePhase::kWriting, 30) &&
            saved;
    saved = ShootMainWindow(shooter, language) && saved;
    saved = ShootDemo(shooter, language) && saved;
    saved = ShootStartChecks(shooter, language) && saved;
    saved = ShootBox(shooter, language, "box-no-update-needed", 4003, QMessageBox::Information,
                     QMessageBox::Ok | QMessageBox::Cancel) &&
            saved;
    saved = ShootBox(shooter, language, "box-package-refused", 5002, QMessageBox::Critical,
                     QMessageBox::Ok) &&
            saved;
    saved = ShootBox(shooter, language, "box-watcher-failed", 5001, QMessageBox::Critical,
                     QMessageBox::Ok) &&
            saved;
    saved = ShootBox(shooter, language, "box-already-running", 5000, QMessageBox::Information,
                     QMessageBox::Ok) &&
            saved;
    // The report's boxes, as the window fills them in: the reason is the C library's.
    const std::string report = "/home/user/Documents/krm2468-report.json";
    saved = ShootBox(shooter, language, "box-report-not-saved",
                     Utf8Text::Fill(LoadText(CMainDlg::kReportNotSaved), {report}) +
                         "\nPermission denied",
                     QMessageBox::Critical, QMessageBox::Ok) &&
            saved;
    saved = ShootBox(shooter, language, "box-report-saved",
                     Utf8Text::Fill(LoadText(CMainDlg::kReportSaved), {report}),
                     QMessageBox::Information, QMessageBox::Ok) &&
            saved;
    return saved;
}

}  // namespace
}  // namespace krm

// Returns 0 when every picture was saved, 1 when at least one failed, and 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // Must precede QApplication, which picks its platform plugin when constructed. The last
    // argument replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // Creates missing parent directories too, and accepts a directory that already exists.
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    // Set before any device or dialog exists, so all of them run on the same fast clock.
    krm::Clock::SetSpeedup(20);
    krm::CAppFacts::Current().productName = "KRM-2468 FW-Updater";
    krm::CAppFacts::Current().versionMajor = 1;
    krm::CAppFacts::Current().versionBuild = 4;
    krm::Shooter shooter(QString::fromLocal8Bit(argv[1]));
    bool saved = true;
    // The bound must match the number of entries in kLanguageNames.
    for (int language = 0; language < 3; ++language) {
        saved = krm::ShootLanguage(shooter, language) && saved;
    }
    return saved ? 0 : 1;
}
