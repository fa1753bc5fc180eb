#pragma once

#include <QObject>
#include <functional>

class QDialog;

namespace krm::bench {

// Calls `onReady` once, when the first modal dialog of the program has been exposed and painted:
// the first window a user can act on. Installed on the application, so it sees every window.
class ReadySignal : public QObject {
  public:
    using Action = std::function<void(QDialog* dialog)>;

    explicit ReadySignal(Action onReady);
    ~ReadySignal() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static QDialog* ModalDialogOf(QObject* window);

    Action onReady_;
    bool fired_ = false;
};

}  // namespace krm::bench
