/*
 * Shows the licence in the current language and lets OK be pressed only while the accept button is
 * the one chosen. The agreement is read from a resource as UTF-16LE and converted to UTF-8 for the
 * text view.
 */
#include "ui/CLicenseDlg.h"

#include "framework/WindowsConstants.h"
#include "platform/Resources.h"
#include "ui/AppText.h"
#include "ui/CAppFacts.h"
#include "ui/TextIds.h"
#include "ui/Utf8Text.h"

namespace krm {
namespace {

constexpr uint16_t kLicenceType = 23;
constexpr int kAgreementPointSize = 11;

}  // namespace

CLicenseDlg::CLicenseDlg() : CDialog(kTemplateId) {
    // The two radio buttons only switch OK on and off; the dialog's result still comes from OK or
    // Cancel.
    OnCommand(kAcceptButton, [this] { EnableDlgItem(IDOK, true); });
    OnCommand(kDeclineButton, [this] { EnableDlgItem(IDOK, false); });
}

std::string CLicenseDlg::TextFromResource(std::span<const uint8_t> resource) {
    if (resource.size() < 2) {
        return std::string();
    }
    const std::span<const uint8_t> text = resource.subspan(2);
    std::u16string result;
    result.reserve(text.size() / 2);
    // Stops before a lone last byte, so an odd length never reads past the end.
    for (size_t at = 0; at + 1 < text.size(); at += 2) {
        // Low byte first: 0x41 0x00 gives U+0041, the letter A.
        const auto unit = static_cast<char16_t>(text[at] | (text[at + 1] << 8));
        if (unit == 0) {
            break;
        }
        result.push_back(unit);
    }
    return Utf8Text::FromUtf16(result);
}

bool CLicenseDlg::OnInitDialog() {
    SetWindowText(LoadText(TextIds::kLicenceTitle));
    // The chosen button and the state of OK are set as a pair, so the dialog opens declined and
    // needs a deliberate choice.
    CheckRadioButton(kDeclineButton, true);
    EnableDlgItem(IDOK, false);
    ShowAgreement();
    // The agreement shows no title of its own: it is read with the window's.
    SetDlgItemAccessibleName(kTextView, LoadText(TextIds::kLicenceTitle));
    SetDlgItemText(kAcceptButton, LoadText(TextIds::kAccept));
    SetDlgItemText(kDeclineButton, LoadText(TextIds::kDecline));
    SetDlgItemText(IDOK, LoadText(TextIds::kOk));
    SetDlgItemText(IDCANCEL, LoadText(TextIds::kCancel));
    return true;
}

void CLicenseDlg::ShowAgreement() {
    if (!HasDlgItem(kTextView)) {
        return;
    }
    const int resource = LanguageRule::LicenceResource(CAppFacts::Current().languageIndex);
    const std::span<const uint8_t> bytes =
        Resources::Find(kLicenceType, static_cast<uint32_t>(resource));
    if (bytes.empty()) {
        return;
    }
    SetDlgItemPointSize(kTextView, kAgreementPointSize);
    SetDlgItemText(kTextView, TextFromResource(bytes));
}

}  // namespace krm
