/*
 * Keeps two tables of handlers, one by control identifier and one by message number, and looks up
 * which to run when a command, Enter or a message comes in. System close goes straight to
 * OnCancel, past the tables.
 */
#include "framework/CDialog.h"

#include "framework/WindowsConstants.h"

namespace krm {

std::string CDialog::ControlName(int id) {
    return "control" + std::to_string(id);
}

bool CDialog::Post(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return WindowRegistry::Post(window, Message{message, wParam, lParam});
}

void CDialog::OnSysCommand(uint32_t command) {
    if (command == SC_CLOSE) {
        OnCancel();
    }
}

void CDialog::OnCommand(int controlId, ButtonHandler handler) {
    // Registering the same identifier again replaces the earlier handler.
    commands_[controlId] = std::move(handler);
}

void CDialog::OnMessage(uint32_t message, MessageHandler handler) {
    messages_[message] = std::move(handler);
}

// Enter is the dialog's OK command, unless the dialog's OK button is there and disabled.
void CDialog::HandleEnter() {
    if (HasDlgItem(IDOK) && !IsDlgItemEnabled(IDOK)) {
        return;
    }
    HandleCommand(IDOK);
}

void CDialog::HandleCommand(int id) {
    const auto found = commands_.find(id);
    // The table comes first, so a handler for IDOK or IDCANCEL runs instead of OnOK or OnCancel.
    if (found != commands_.end()) {
        found->second();
    } else if (id == IDOK) {
        OnOK();
    } else if (id == IDCANCEL) {
        OnCancel();
    }
}

void CDialog::HandleMessage(const Message& message) {
    const auto found = messages_.find(message.id);
    if (found != messages_.end()) {
        found->second(message.wParam, message.lParam);
    }
}

}  // namespace krm
