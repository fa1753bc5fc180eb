/*
 * Builds a Qt message box from Windows-style type flags and turns the button pressed back into
 * IDOK or IDCANCEL. The button texts are shared by every box, so SetButtonTexts affects only those
 * shown after it.
 */
#include "framework/CMessageBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"

namespace krm {
namespace {

QString okText;
QString cancelText;

}  // namespace

void CMessageBox::SetButtonTexts(const QString& ok, const QString& cancel) {
    okText = ok;
    cancelText = cancel;
}

int CMessageBox::Show(CDialog* owner, const QString& text, const QString& caption, uint32_t type) {
    QWidget* parent = owner != nullptr ? owner->Widget() : nullptr;
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    // The texts keep CRLF line breaks; a label breaks on LF alone.
    box.setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.setIcon((type & MB_ICONERROR) != 0 ? QMessageBox::Critical : QMessageBox::Information);
    // The low four bits of the type choose the buttons; the icon bits lie above them.
    const bool withCancel = (type & 0x0Fu) == MB_OKCANCEL;
    box.setStandardButtons(withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    if (!okText.isEmpty()) {
        box.button(QMessageBox::Ok)->setText(okText);
    }
    // Without withCancel the box has no Cancel button, and button() would return null.
    if (withCancel && !cancelText.isEmpty()) {
        box.button(QMessageBox::Cancel)->setText(cancelText);
    }
    // With OK alone, Escape counts as OK, so the result is IDOK.
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::Ok);
    // With an owner, only its window chain is blocked; without one, the whole program is.
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box.exec() == QMessageBox::Ok ? IDOK : IDCANCEL;
}

}  // namespace krm
