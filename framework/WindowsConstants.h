#pragma once

#include <cstdint>

#include "platform/Message.h"

namespace krm {

// Command and result identifiers of the dialog layer, with the values the dialogs are written
// against.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr uint32_t SC_CLOSE = 0xF060;
// The About item every main window's system menu carries.
inline constexpr uint32_t IDM_ABOUTBOX = 0x0010;

inline constexpr uint32_t WM_APP = kAppMessage;

// Message box types and results.
inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_OKCANCEL = 0x01;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;

}  // namespace krm
