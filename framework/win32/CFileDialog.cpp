/*
 * Asks the user for a file through the system's open or save dialog, and finds the user's standard
 * folders. The constructor and SetTitle only store UTF-8 text, so a title must be set before
 * DoModal, which converts everything to wide text for the one blocking call. The chosen path is
 * stored only when the user confirms.
 */
#include "framework/CFileDialog.h"

#include <algorithm>
#include <vector>

#include "framework/WindowsConstants.h"
#include "framework/win32/CDialogFace.h"
#include "framework/win32/WindowsApi.h"
#include "platform/win/WideText.h"

namespace krm {
namespace {

// Counted in wide characters with the closing null, so an offered name keeps at most 32767 of
// them.
constexpr size_t kPathCapacity = 32768;

// "JSON files (*.json)" as the dialog's filter pairs: the name, then the pattern in its brackets.
std::wstring FilterPairs(const std::string& filter) {
    const std::wstring name = WideText::FromUtf8(filter);
    const size_t open = name.rfind(L'(');
    const size_t close = name.rfind(L')');
    // In "JSON files (*.json)" the brackets stand at 11 and 18, which gives the six characters
    // "*.json". Missing, reversed or empty brackets give "*.*".
    const std::wstring pattern =
        open != std::wstring::npos && close != std::wstring::npos && close > open + 1
            ? name.substr(open + 1, close - open - 1)
            : std::wstring(L"*.*");
    std::wstring pairs = name;
    pairs.push_back(L'\0');
    pairs += pattern;
    pairs.push_back(L'\0');
    // The system reads pairs until it meets an empty string; this second null is that end.
    pairs.push_back(L'\0');
    return pairs;
}

// Empty when the system cannot name the folder.
std::string KnownFolder(REFKNOWNFOLDERID folder) {
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path))) {
        result = WideText::ToUtf8(path);
    }
    // The caller frees the path whether or not the lookup succeeded; a null pointer is allowed
    // here.
    CoTaskMemFree(path);
    return result;
}

}  // namespace

CFileDialog::CFileDialog(bool openFileDialog, std::string defaultExtension, std::string fileName,
                         std::string filter)
    : open_(openFileDialog),
      defaultExtension_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)) {}

void CFileDialog::SetTitle(const std::string& title) {
    title_ = title;
}

int CFileDialog::DoModal(CDialog* owner) {
    const std::wstring filter = FilterPairs(filter_);
    const std::wstring title = WideText::FromUtf8(title_);
    const std::wstring extension = WideText::FromUtf8(defaultExtension_);
    std::vector<wchar_t> path(kPathCapacity, L'\0');
    const std::wstring offered = WideText::FromUtf8(fileName_);
    std::copy_n(offered.begin(), std::min(offered.size(), kPathCapacity - 1), path.begin());

    // The structure only points at the strings and the buffer above, so they must outlive the
    // call.
    OPENFILENAMEW choice{};
    choice.lStructSize = sizeof(choice);
    choice.hwndOwner = CDialogFace::Hwnd(owner);
    choice.lpstrFilter = filter.c_str();
    choice.lpstrFile = path.data();
    choice.nMaxFile = static_cast<DWORD>(path.size());
    choice.lpstrTitle = title.empty() ? nullptr : title.c_str();
    choice.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    choice.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                   (open_ ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    const BOOL chosen = open_ ? GetOpenFileNameW(&choice) : GetSaveFileNameW(&choice);
    // A failure of the dialog counts as a cancel too, and pathName_ keeps its earlier value.
    if (!chosen) {
        return IDCANCEL;
    }
    pathName_ = WideText::ToUtf8(path.data());
    return IDOK;
}

std::string CFileDialog::DocumentsFolder() {
    return KnownFolder(FOLDERID_Documents);
}

std::string CFileDialog::HomeFolder() {
    return KnownFolder(FOLDERID_Profile);
}

}  // namespace krm
