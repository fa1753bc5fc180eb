/*
 * Fills the About box as it opens, with labels in the current language and the name and version
 * from CAppFacts, which must be set by then.
 */
#include "ui/CAboutDlg.h"

#include "framework/WindowsConstants.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"
#include "ui/TextIds.h"

namespace krm {
namespace {

constexpr int kIconGroup = 128;
constexpr int kIconSize = 48;

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(kTemplateId) {}

std::string CAboutDlg::VersionLine(const std::string& productName, int major, int minor,
                                   int build) {
    // No dot stands between minor and build: 3, 1 and 0 read `Version 3.10`.
    return productName + "  Version " + std::to_string(major) + "." + std::to_string(minor) +
           std::to_string(build);
}

bool CAboutDlg::OnInitDialog() {
    // An icon control takes the size of the icon it shows.
    SetDlgItemIcon(kIconControl, kIconGroup, kIconSize);
    SetDlgItemAccessibleName(kIconControl, AppTitle());
    SetWindowText(LoadText(TextIds::kAboutTitle));
    SetDlgItemText(IDOK, LoadText(TextIds::kOk));
    const CAppFacts& facts = CAppFacts::Current();
    SetDlgItemText(kVersionLine, VersionLine(facts.productName, facts.versionMajor,
                                             facts.versionMinor, facts.versionBuild));
    return true;
}

}  // namespace krm
