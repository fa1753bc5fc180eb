#pragma once

#include <string>

namespace krm {

class CDialog;

// A modal dialog that asks for a file to open or a name to save under, the system's own
// where the desktop offers one. Saving over an existing file asks first.
class CFileDialog {
  public:
    // `fileName` is the name (or whole path) offered first, `filter` the kinds of file shown
    // ("JSON files (*.json)"); `defaultExtension` is added to a name typed without one.
    CFileDialog(bool openFileDialog, std::string defaultExtension, std::string fileName,
                std::string filter);

    void SetTitle(const std::string& title);
    // IDOK once the user chose a file, IDCANCEL otherwise. `owner` may be null.
    int DoModal(CDialog* owner);
    // The user's documents folder; empty when the system names none.
    static std::string DocumentsFolder();
    static std::string HomeFolder();

    // The chosen file's whole path; empty until DoModal returned IDOK.
    const std::string& GetPathName() const { return pathName_; }

  private:
    bool open_;
    std::string defaultExtension_;
    std::string fileName_;
    std::string filter_;
    std::string title_;
    std::string pathName_;
};

}  // namespace krm
