#pragma once

#include <QDialog>

namespace krm {

class CDialog;

// The Qt window of a CDialog: turns keys, the close box, the context menu, activation, drops and
// posted messages into the dialog's commands and handlers.
class CDialogWidget : public QDialog {
  public:
    CDialogWidget(CDialog& owner, QWidget* parent, Qt::WindowFlags flags);

    // Enter on `control` goes to the dialog, as it does on the dialog itself.
    void TakeEnterFrom(QWidget* control);

    CDialog& Owner() const { return owner_; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    CDialog& owner_;
};

}  // namespace krm
