#pragma once

#include <cstdint>

namespace krm {

// What the device link needs from a report descriptor. Byte lengths count the report-identifier
// byte, with or without numbered reports, as the Windows HID parser reports them; 0 = no report.
struct ReportCaps {
    int inputLength = 0;
    int outputLength = 0;
    int featureLength = 0;
    uint8_t firstOutputReportId = 0;  // report identifier of the first output item (0 if none)
    bool numbered = false;            // the descriptor declares report identifiers
};

}  // namespace krm
