#pragma once

#include <QString>
#include <cstdint>

namespace krm {

class CDialog;

// A modal message box: text, caption, an error, warning or information icon, and OK or
// OK/Cancel.
class CMessageBox {
  public:
    // Returns IDOK or IDCANCEL. `owner` may be null (a box without owner).
    static int Show(CDialog* owner, const QString& text, const QString& caption, uint32_t type);

    // The texts of the OK and Cancel buttons, in the language of the program's other texts.
    static void SetButtonTexts(const QString& ok, const QString& cancel);
};

}  // namespace krm
