// The Qt face of the dialog's input controls: check boxes, edit boxes and combo boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "framework/CDialog.h"
#include "framework/qt/CDialogFace.h"

namespace krm {

void CDialog::CheckDlgButton(int id, bool checked) {
    if (auto* box = qobject_cast<QCheckBox*>(CDialogFace::Control(*this, id))) {
        box->setChecked(checked);
    }
}

void CDialog::LimitDlgItemText(int id, int characters) {
    if (auto* edit = qobject_cast<QLineEdit*>(CDialogFace::Control(*this, id))) {
        edit->setMaxLength(std::max(characters, 1));
    }
}

bool CDialog::IsDlgItemModified(int id) const {
    auto* edit = qobject_cast<QLineEdit*>(CDialogFace::Control(*this, id));
    return edit != nullptr && edit->isModified();
}

void CDialog::SetDlgItemModified(int id, bool modified) {
    if (auto* edit = qobject_cast<QLineEdit*>(CDialogFace::Control(*this, id))) {
        edit->setModified(modified);
    }
}

void CDialog::AddComboItem(int id, const std::string& text) {
    if (auto* list = qobject_cast<QComboBox*>(CDialogFace::Control(*this, id))) {
        list->addItem(QString::fromStdString(text));
    }
}

// An index outside the list leaves nothing chosen, as a native drop-down list does.
void CDialog::SetComboSelection(int id, int index) {
    auto* list = qobject_cast<QComboBox*>(CDialogFace::Control(*this, id));
    if (list != nullptr) {
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }
}

int CDialog::GetComboSelection(int id) const {
    auto* list = qobject_cast<QComboBox*>(CDialogFace::Control(*this, id));
    return list != nullptr ? list->currentIndex() : -1;
}

}  // namespace krm
