/*
 * Shows a modal message box through QMessageBox and turns the answer into IDOK or IDCANCEL. Button
 * texts given to SetButtonTexts are kept in file-wide strings and used by later boxes; while a
 * text is empty, Qt's own caption stays on that button.
 */
#include "framework/CMessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"
#include "framework/qt/CDialogFace.h"
#include "framework/qt/CKinsokuBreaker.h"

namespace krm {
namespace {

// The button bits must not disturb the icon choice: 0x31 & 0xF0 leaves 0x30.
constexpr uint32_t kIconBits = 0xF0;

QString okText;
QString cancelText;

QMessageBox::Icon IconOf(uint32_t type) {
    switch (type & kIconBits) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        default:
            return QMessageBox::Information;
    }
}

}  // namespace

void CMessageBox::SetButtonTexts(const std::string& ok, const std::string& cancel) {
    okText = QString::fromStdString(ok);
    cancelText = QString::fromStdString(cancel);
}

int CMessageBox::Show(CDialog* owner, const std::string& text, const std::string& caption,
                      uint32_t type) {
    QWidget* parent = owner != nullptr ? CDialogFace::Widget(*owner) : nullptr;
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setTextFormat(Qt::PlainText);
    // The texts keep CRLF line breaks; a label breaks on LF alone. Japanese and Chinese lines
    // break as in the dialogs' labels.
    box.setText(CKinsokuBreaker::Join(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    box.setIcon(IconOf(type));
    // The low four bits choose the buttons; a value other than MB_OKCANCEL gives a single OK.
    const bool withCancel = (type & 0x0Fu) == MB_OKCANCEL;
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (!okText.isEmpty()) {
        box.button(QMessageBox::Ok)->setText(okText);
    }
    if (withCancel && !cancelText.isEmpty()) {
        box.button(QMessageBox::Cancel)->setText(cancelText);
    }
    // With one button, Esc and the close box count as OK, so a plain notice does not report
    // IDCANCEL for them.
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    // Without a parent there is no window to block, so the whole application is blocked instead.
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

}  // namespace krm
