#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>

#include "framework/CDialog.h"
#include "framework/qt/CDialogWidget.h"

namespace krm {

// The Qt face's part of a dialog: the window, its controls by identifier and its timers.
struct CDialog::Window {
    // Clones without an identifier of their own answer to one from here up.
    static constexpr int kFirstCloneId = 0x8000;

    QPointer<CDialogWidget> widget;
    QPointer<QWidget> owner;
    std::map<int, QPointer<QWidget>> controls;
    // Box identifier to the identifier of the label it is read with.
    std::map<int, int> tiedLabels;
    std::map<uint32_t, QPointer<QTimer>> timers;
    int nextCloneId = kFirstCloneId;
    bool modal = false;
    bool raiseWhenRestored = false;
};

}  // namespace krm
