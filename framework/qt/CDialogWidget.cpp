/*
 * Translates Qt events on a dialog's window into CDialogFace calls on the owning CDialog, which
 * decides what they do. Enter reaches the same handler by two paths: keyPressEvent when the window
 * gets the key, and eventFilter when a control registered through TakeEnterFrom would get it
 * first. The widget holds only a reference to its owner, so the CDialog must outlive the events
 * delivered here.
 */
#include "framework/qt/CDialogWidget.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CPostedMessageEvent.h"

namespace krm {
namespace {

// The keypad's Enter key arrives with KeypadModifier set, so that counts as plain; Ctrl+Enter does
// not and stays with the control.
bool IsEnter(const QKeyEvent& key) {
    const bool plain = key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::KeypadModifier;
    return plain && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
}

// An empty list means nothing to take, and both drag handlers rely on that. In a mixed drag, web
// links are skipped and the local files kept.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

}  // namespace

CDialogWidget::CDialogWidget(CDialog& owner, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), owner_(owner) {}

bool CDialogWidget::event(QEvent* event) {
    // The type check is what makes the static_cast below valid.
    if (event->type() == CPostedMessageEvent::EventType()) {
        CDialogFace::Message(owner_, static_cast<CPostedMessageEvent*>(event)->Payload());
        return true;
    }
    return QDialog::event(event);
}

void CDialogWidget::TakeEnterFrom(QWidget* control) {
    control->installEventFilter(this);
}

// A focused push button clicks itself on Enter, and the default one is Cancel: Enter would end
// the program. Enter is the dialog's OK command whatever has the focus.
bool CDialogWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && IsEnter(*static_cast<QKeyEvent*>(event))) {
        CDialogFace::Enter(owner_);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDialogWidget::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            CDialogFace::Enter(owner_);
            return;
        case Qt::Key_Escape:
            CDialogFace::Cancel(owner_);
            return;
        case Qt::Key_F1:
            // Without an About item in the system menu, F1 falls through to QDialog.
            if (owner_.SystemMenu().Contains(IDM_ABOUTBOX)) {
                CDialogFace::SysCommand(owner_, IDM_ABOUTBOX);
                return;
            }
            break;
        default:
            break;
    }
    QDialog::keyPressEvent(event);
}

// The close box and Alt+F4: a window without a system menu has no close command.
void CDialogWidget::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from hiding the window itself; whether it closes is left to the
    // SC_CLOSE command.
    event->ignore();
    const DialogTemplate* shape = owner_.Template();
    if (shape != nullptr && (shape->style & DialogStyle::kSystemMenu) != 0) {
        CDialogFace::SysCommand(owner_, SC_CLOSE);
    }
}

void CDialogWidget::contextMenuEvent(QContextMenuEvent* event) {
    CDialogFace::ContextMenu(owner_, event->globalPos());
}

void CDialogWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        CDialogFace::Activated(owner_, isActiveWindow());
    }
    // Losing activation does not count as a restore, but a window state change is passed on in
    // either direction, minimizing included.
    if (event->type() == QEvent::WindowStateChange ||
        (event->type() == QEvent::ActivationChange && isActiveWindow())) {
        CDialogFace::Restored(owner_);
    }
    QDialog::changeEvent(event);
}

void CDialogWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers no drop to a window that did not accept the drag on entry.
    if (!LocalFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void CDialogWidget::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    CDialogFace::DropFiles(owner_, paths);
}

}  // namespace krm
