#pragma once

#include <QString>

namespace krm {

class CDialog;

// A modal dialog that asks for a file to open or a name to save under, on QFileDialog: the
// system's own where the desktop offers one. Saving over an existing file asks first.
class CFileDialog {
  public:
    // `fileName` is the name (or whole path) offered first, `filter` the kinds of file shown
    // ("JSON files (*.json)"); `defaultExtension` is added to a name typed without one.
    CFileDialog(bool openFileDialog, QString defaultExtension, QString fileName, QString filter);

    void SetTitle(const QString& title);
    // IDOK once the user chose a file, IDCANCEL otherwise. `owner` may be null.
    int DoModal(CDialog* owner);
    // The chosen file's whole path; empty until DoModal returned IDOK.
    QString GetPathName() const { return pathName_; }

  private:
    bool open_;
    QString defaultExtension_;
    QString fileName_;
    QString filter_;
    QString title_;
    QString pathName_;
};

}  // namespace krm
