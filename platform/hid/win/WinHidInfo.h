#pragma once

// The HID headers build on the types of windows.h.
// clang-format off
#include <windows.h>
// mingw-w64 declares the HID functions without C linkage of their own.
extern "C" {
#include <hidsdi.h>
}
// clang-format on

#include <string>

#include "platform/HidInterfaceInfo.h"
#include "platform/ReportCaps.h"

namespace krm {

// What Windows tells about an open HID interface. Windows gives no raw report descriptor, only
// what its own parser made of it, so the lengths travel as HidInterfaceInfo::systemCaps.
class WinHidInfo {
  public:
    // Identifiers and version (HidD_GetAttributes) and report lengths (HidP_GetCaps) of `device`,
    // which may be opened without read or write access.
    static bool Read(HANDLE device, const std::string& path, HidInterfaceInfo* info);

    // HidP_GetCaps counts the report-identifier byte in every length, as ReportCaps does, so the
    // lengths pass unchanged; `firstOutputReportId` is the identifier of the first output item.
    static ReportCaps FromHidp(const HIDP_CAPS& caps, uint8_t firstOutputReportId, bool numbered);
};

}  // namespace krm
