#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>

#include "framework/CDialog.h"

namespace krm {

// Where the Qt face meets a dialog: its window and controls as Qt objects (for the face's own
// parts, and for tests that must see Qt), and the dialog's handlers for the window's events.
class CDialogFace {
  public:
    // Null without a window, or without that control.
    static QDialog* Widget(const CDialog& dialog);
    static QWidget* Control(const CDialog& dialog, int id);
    // The dialog whose window `window` is; null for any other window (a message box, say).
    static CDialog* DialogOf(QWidget* window);

    static void Enter(CDialog& dialog);
    static void Cancel(CDialog& dialog);
    static void SysCommand(CDialog& dialog, uint32_t command);
    static void Command(CDialog& dialog, int id);
    static void Activated(CDialog& dialog, bool active);
    // The window was restored or activated: a raise put off by BringWindowToTop happens now.
    static void Restored(CDialog& dialog);
    static void DropFiles(CDialog& dialog, const QStringList& paths);
    static void Message(CDialog& dialog, const krm::Message& message);
    static void ContextMenu(CDialog& dialog, const QPoint& globalPosition);
};

}  // namespace krm
