#pragma once

#include <cstdint>
#include <vector>

namespace krm {

// One event that the kernel's uhid driver hands to the process behind a virtual device.
struct UhidEvent {
    enum class Type { Start, Stop, Open, Close, Output, GetReport, SetReport, Other };

    Type type = Type::Other;
    std::vector<uint8_t> data;  // Output and SetReport: the report as hid-core passed it on
    uint8_t reportType = 0;     // UHID_FEATURE_REPORT, UHID_OUTPUT_REPORT or UHID_INPUT_REPORT
    uint8_t reportNumber = 0;   // GetReport and SetReport
    uint32_t requestId = 0;     // GetReport and SetReport: what the reply must carry
};

}  // namespace krm
