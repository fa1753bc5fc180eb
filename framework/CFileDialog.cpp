/*
 * Wraps Qt's file dialog: the constructor and SetTitle only store settings, and DoModal builds a
 * new dialog from them on each call, leaving the chosen path in pathName_.
 */
#include "framework/CFileDialog.h"

#include <QFileDialog>

#include "framework/CDialog.h"
#include "framework/WindowsConstants.h"

namespace krm {

CFileDialog::CFileDialog(bool openFileDialog, QString defaultExtension, QString fileName,
                         QString filter)
    : open_(openFileDialog),
      defaultExtension_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)) {}

void CFileDialog::SetTitle(const QString& title) {
    title_ = title;
}

int CFileDialog::DoModal(CDialog* owner) {
    // Cleared first, so a cancelled run does not leave the path of an earlier one.
    pathName_.clear();
    QFileDialog dialog(owner != nullptr ? owner->Widget() : nullptr, title_, fileName_, filter_);
    dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Opening demands a file that exists; saving must accept a new name.
    dialog.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultExtension_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return IDCANCEL;
    }
    pathName_ = dialog.selectedFiles().first();
    return IDOK;
}

}  // namespace krm
