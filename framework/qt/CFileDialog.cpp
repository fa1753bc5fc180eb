/*
 * Runs Qt's file dialog modally to choose one file to open or save. The constructor and SetTitle
 * only store settings; DoModal builds a fresh QFileDialog from them on each call, returns IDOK or
 * IDCANCEL, and leaves the chosen path in pathName_.
 */
#include "framework/CFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"
#include "framework/qt/CDialogFace.h"

namespace krm {

CFileDialog::CFileDialog(bool openFileDialog, std::string defaultExtension, std::string fileName,
                         std::string filter)
    : open_(openFileDialog),
      defaultExtension_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)) {}

void CFileDialog::SetTitle(const std::string& title) {
    title_ = title;
}

std::string CFileDialog::DocumentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::string CFileDialog::HomeFolder() {
    return QDir::homePath().toStdString();
}

int CFileDialog::DoModal(CDialog* owner) {
    // Cleared first, so a cancelled run does not leave the path chosen in an earlier one.
    pathName_.clear();
    QFileDialog dialog(owner != nullptr ? CDialogFace::Widget(*owner) : nullptr,
                       QString::fromStdString(title_), QString::fromStdString(fileName_),
                       QString::fromStdString(filter_));
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening demands a file that exists; saving also takes a name not there yet.
    dialog.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdString(defaultExtension_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    pathName_ = dialog.selectedFiles().first().toStdString();
    return IDOK;
}

}  // namespace krm
