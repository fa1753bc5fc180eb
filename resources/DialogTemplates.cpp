/*
 * Holds the layout of five dialogs as constant data and finds one by its number. Each control
 * array is written in tab order, and a row of kTemplates refers to it through a span.
 * FindDialogTemplate returns a pointer into that table, and since it all has static storage, the
 * pointers and spans stay valid while the program runs. The Windows resource tool looks up 100,
 * 200, 201, 202 and 300 and dereferences each result, so those rows must stay.
 */
#include "resources/DialogTemplate.h"

namespace krm {
namespace {

using namespace ControlStyle;
using K = ControlKind;

// Dialog units are derived from the font, so changing the face or the size rescales every dialog
// here.
constexpr const char* kDialogFont = "MS Shell Dlg";
constexpr int kDialogPointSize = 9;

// Control ids are unique only within a dialog: 1008 is the icon here and a text in dialog 202.
const ControlTemplate kAboutControls[] = {
    {1008, K::kStaticIcon, "", 14, 15, 20, 20, 0, 128},
    {1015, K::kStaticText, "***", 55, 11, 141, 8, kNoPrefix},
    {0, K::kStaticText, "\u00A9 2026 the KRM-2468 FW-Updater team", 55, 29, 162, 8, 0},
    {0, K::kStaticText, "All rights reserved.", 55, 39, 141, 8, 0},
    {1, K::kPushButton, "OK", 90, 58, 50, 16, kDefaultButton | kGroup | kTabStop},
};

// Start begins disabled and Cancel is the default button. The hidden text 1026 covers y 99 to 126
// and so overlaps the buttons at 110 to 124; they cannot share the window at these positions.
const ControlTemplate kMainControls[] = {
    {1000, K::kStaticText, "Firmware will be updated", 8, 7, 152, 8, 0},
    {1019, K::kStaticText, "Current version", 12, 34, 57, 8, 0},
    {1020, K::kStaticText, "Updated version", 12, 50, 57, 8, 0},
    {1010, K::kStaticText, "", 75, 49, 32, 10, kCentered | kSunkenEdge},
    {1004, K::kStaticText, "", 9, 66, 153, 29, kSunkenEdge},
    // Shown after a failed update; the window grows by its height then.
    {1026, K::kStaticText, "", 9, 99, 153, 27, kHidden},
    {1005, K::kPushButton, "Start", 56, 110, 50, 14, kDisabled | kTabStop},
    {1006, K::kPushButton, "Cancel", 109, 110, 50, 14, kDefaultButton | kTabStop},
    {1021, K::kStaticText, "(type)", 75, 19, 32, 10, kHidden},
    {1009, K::kStaticText, "", 75, 33, 32, 10, kCentered | kSunkenEdge},
};

// The text view becomes a RichEdit20W control in the Windows script, a class that exists only once
// its library is loaded.
const ControlTemplate kLicenceControls[] = {
    {1, K::kPushButton, "OK", 217, 177, 50, 14, kDefaultButton | kTabStop},
    {2, K::kPushButton, "Cancel", 272, 177, 50, 14, kTabStop},
    {1001, K::kTextView, "", 7, 7, 315, 134, kReadOnly | kVerticalScroll | kBorder | kTabStop},
    {1002, K::kRadioButton, "Accept all terms of the license agreement", 7, 151, 205, 10, 0},
    {1003, K::kRadioButton, "Don't accept the license agreement", 7, 165, 205, 10, 0},
};

const ControlTemplate kProgressControls[] = {
    {1004, K::kStaticText, "***", 8, 9, 260, 20, kCentered | kGroup},
    {1007, K::kProgressBar, "", 8, 36, 260, 13, kSmooth | kBorder},
    {1008, K::kStaticText, "", 8, 53, 260, 8, kNoPrefix},
};

// The demo's "Emulated device" panel: the emulated device's own controls, in English only.
const ControlTemplate kDevicePanelControls[] = {
    {3000, K::kStaticText, "", 7, 6, 156, 18, kNoPrefix},
    {3020, K::kGroupBox, "Bus", 7, 27, 156, 48, 0},
    {3001, K::kPushButton, "Plug in", 14, 40, 58, 14, kGroup | kTabStop},
    {3002, K::kPushButton, "Unplug", 76, 40, 58, 14, kTabStop},
    {3003, K::kCheckBox, "Plug in already in update mode", 14, 59, 144, 10, kGroup | kTabStop},
    {3021, K::kGroupBox, "Versions on the device", 7, 79, 156, 66, 0},
    {3010, K::kStaticText, "UAMC", 14, 94, 30, 8, kNoPrefix},
    {3004, K::kEdit, "", 48, 92, 40, 12, kBorder | kGroup | kTabStop},
    {3011, K::kStaticText, "FWUP", 14, 110, 30, 8, kNoPrefix},
    {3005, K::kEdit, "", 48, 108, 40, 12, kBorder | kGroup | kTabStop},
    {3006, K::kPushButton, "Set versions", 14, 125, 64, 14, kGroup | kTabStop},
    {3022, K::kGroupBox, "Fault for the next update", 7, 149, 156, 34, 0},
    {3007, K::kComboBox, "", 14, 162, 142, 14, kVerticalScroll | kGroup | kTabStop},
    {3023, K::kGroupBox, "Speed", 7, 187, 156, 44, 0},
    {3008, K::kRadioButton, "Real time (full-speed USB)", 14, 200, 142, 10, kGroup | kTabStop},
    {3009, K::kRadioButton, "Ten times faster", 14, 214, 142, 10, 0},
};

using namespace DialogStyle;

// The span takes its length from the array, so a new control needs no count changed. Dialog 202
// has no kSystemMenu and thus no close button in its caption.
const DialogTemplate kTemplates[] = {
    {100, 230, 79, "***", kCaption | kSystemMenu | kModalFrame, kDialogFont, kDialogPointSize,
     kAboutControls},
    {200, 171, 131, "***", kCaption | kSystemMenu | kModalFrame | kVisible | kAppWindow,
     kDialogFont, kDialogPointSize, kMainControls},
    {201, 329, 198, "***", kCaption | kSystemMenu | kModalFrame | kVisible, kDialogFont,
     kDialogPointSize, kLicenceControls},
    {202, 275, 68, "", kCaption | kModalFrame, kDialogFont, kDialogPointSize, kProgressControls},
    {300, 170, 238, "Emulated device", kCaption | kSystemMenu | kAppWindow, kDialogFont,
     kDialogPointSize, kDevicePanelControls},
};

}  // namespace

const DialogTemplate* FindDialogTemplate(int id) {
    // Iterates by reference: with a copy, the address returned below would dangle.
    for (const DialogTemplate& found : kTemplates) {
        // The first match wins, so a second row with the same id would never be found.
        if (found.id == id) {
            return &found;
        }
    }
    return nullptr;
}

}  // namespace krm
