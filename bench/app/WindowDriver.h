#pragma once

#include <QObject>
#include <functional>

namespace krm {
class CMainDlg;
}

namespace krm::bench {

// Follows the updater's main window as a user watching it would: `onSettled` runs each time the
// window has handled a device-mode change or the end of an update, with the window as it then is.
class WindowDriver : public QObject {
  public:
    using Settled = std::function<void(CMainDlg& window)>;

    explicit WindowDriver(Settled onSettled);
    ~WindowDriver() override;

    static void AcceptLicence(QWidget* licence);
    static void ClickStart(CMainDlg& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Settle();

    Settled onSettled_;
};

}  // namespace krm::bench
