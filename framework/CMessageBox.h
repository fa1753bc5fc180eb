#pragma once

#include <cstdint>
#include <string>

namespace krm {

class CDialog;

// A modal message box: text, caption, an error, warning or information icon, and OK or
// OK/Cancel.
class CMessageBox {
  public:
    // Returns IDOK or IDCANCEL. `owner` may be null (a box without owner).
    static int Show(CDialog* owner, const std::string& text, const std::string& caption,
                    uint32_t type);

    // The texts of the OK and Cancel buttons, in the language of the program's other texts.
    static void SetButtonTexts(const std::string& ok, const std::string& cancel);
};

}  // namespace krm
