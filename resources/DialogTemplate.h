#pragma once

#include <cstdint>
#include <span>

namespace krm {

// Dialog templates as data: positions and sizes in dialog units, texts as the English defaults
// that each dialog replaces at run time.
enum class ControlKind {
    kStaticText,
    kStaticIcon,
    kPushButton,
    kRadioButton,
    kProgressBar,
    kTextView,
    kEdit,      // a single line the user types
    kCheckBox,  // checks and unchecks itself when clicked
    kComboBox,  // a drop-down list to choose one item from; cy is the closed field's height
    kGroupBox   // a frame with a title around the controls that follow it
};

namespace ControlStyle {
inline constexpr uint32_t kCentered = 1u << 0;
inline constexpr uint32_t kSunkenEdge = 1u << 1;
inline constexpr uint32_t kDefaultButton = 1u << 2;
inline constexpr uint32_t kDisabled = 1u << 3;
inline constexpr uint32_t kHidden = 1u << 4;
inline constexpr uint32_t kTabStop = 1u << 5;
inline constexpr uint32_t kGroup = 1u << 6;
inline constexpr uint32_t kNoPrefix = 1u << 7;
inline constexpr uint32_t kBorder = 1u << 8;
inline constexpr uint32_t kVerticalScroll = 1u << 9;
inline constexpr uint32_t kReadOnly = 1u << 10;  // text views and edit boxes
inline constexpr uint32_t kSmooth = 1u << 11;
}  // namespace ControlStyle

namespace DialogStyle {
inline constexpr uint32_t kCaption = 1u << 0;
inline constexpr uint32_t kSystemMenu = 1u << 1;
inline constexpr uint32_t kModalFrame = 1u << 2;
inline constexpr uint32_t kVisible = 1u << 3;
inline constexpr uint32_t kAppWindow = 1u << 4;  // gets a taskbar entry of its own
}  // namespace DialogStyle

struct ControlTemplate {
    int id;  // 0 for a control nobody addresses
    ControlKind kind;
    const char* text;  // UTF-8
    int x, y, cx, cy;
    uint32_t style;
    int iconId = 0;  // icon controls: the icon group shown
};

struct DialogTemplate {
    int id;
    int cx, cy;
    const char* caption;
    uint32_t style;
    const char* fontFace;
    int pointSize;
    std::span<const ControlTemplate> controls;  // in tab order
};

// The template with this identifier; null when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace krm
