#pragma once

#include <string>

#include "framework/CDialog.h"

namespace krm {

// The About box: the icon, the program's name and version, and the publisher's notice.
class CAboutDlg : public CDialog {
  public:
    static constexpr int kTemplateId = 100;
    static constexpr int kIconControl = 1008;
    static constexpr int kVersionLine = 1015;

    CAboutDlg();

    // "<name>  Version <major>.<minor><build>"
    static std::string VersionLine(const std::string& productName, int major, int minor, int build);

  protected:
    bool OnInitDialog() override;
};

}  // namespace krm
