#include "ui/CAboutDlg.h"

#include <QLabel>

#include "framework/CIconResource.h"
#include "framework/WindowsConstants.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"

namespace krm {
namespace {

constexpr int kIconGroup = 128;
constexpr int kIconSize = 48;

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(kTemplateId) {}

QString CAboutDlg::VersionLine(const QString& productName, int major, int minor, int build) {
    return QStringLiteral("%1  Version %2.%3%4").arg(productName).arg(major).arg(minor).arg(build);
}

bool CAboutDlg::OnInitDialog() {
    aboutIcon = CIconResource::Load(kIconGroup, kIconSize);
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(kIconControl))) {
        // An icon control takes the size of the icon it shows.
        icon->setPixmap(aboutIcon);
        icon->resize(aboutIcon.size());
    }
    SetDlgItemAccessibleName(kIconControl, AppTitle());
    SetWindowText(LoadText(507));
    SetDlgItemText(IDOK, LoadText(599));
    const CAppFacts& facts = CAppFacts::Current();
    SetDlgItemText(kVersionLine, VersionLine(facts.productName, facts.versionMajor,
                                             facts.versionMinor, facts.versionBuild));
    return true;
}

}  // namespace krm
