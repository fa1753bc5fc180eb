/*
 * Fills a HidInterfaceInfo from an open HID handle. Read asks for the attributes first, then has
 * ReadCaps parse the descriptor, pick the report identifiers and pass the lengths through
 * FromHidp. The caller's record is written only after both queries succeed, so a failed Read
 * leaves it as it was.
 */
#include "platform/hid/win/WinHidInfo.h"

#include <vector>

namespace krm {
namespace {

// Frees the parsed descriptor however the reading ends.
class PreparsedData {
  public:
    explicit PreparsedData(HANDLE device) {
        if (!HidD_GetPreparsedData(device, &data_)) {
            // Null marks the failure: the destructor then frees nothing and ReadCaps returns
            // false.
            data_ = nullptr;
        }
    }
    ~PreparsedData() {
        if (data_ != nullptr) {
            HidD_FreePreparsedData(data_);
        }
    }
    // A copy would free the same parsed data twice.
    PreparsedData(const PreparsedData&) = delete;
    PreparsedData& operator=(const PreparsedData&) = delete;

    PHIDP_PREPARSED_DATA Get() const { return data_; }

  private:
    PHIDP_PREPARSED_DATA data_ = nullptr;
};

// The report identifier of the first value item of `type`, else of its first button item; 0 when
// the report type has none.
uint8_t FirstReportId(PHIDP_PREPARSED_DATA data, HIDP_REPORT_TYPE type, USHORT values,
                      USHORT buttons) {
    if (values > 0) {
        std::vector<HIDP_VALUE_CAPS> caps(values);
        // Goes in as the room in `caps` and comes back as the number of entries filled, hence the
        // check before caps[0].
        USHORT count = values;
        if (HidP_GetValueCaps(type, caps.data(), &count, data) == HIDP_STATUS_SUCCESS &&
            count > 0) {
            return caps[0].ReportID;
        }
    }
    if (buttons > 0) {
        std::vector<HIDP_BUTTON_CAPS> caps(buttons);
        USHORT count = buttons;
        if (HidP_GetButtonCaps(type, caps.data(), &count, data) == HIDP_STATUS_SUCCESS &&
            count > 0) {
            return caps[0].ReportID;
        }
    }
    return 0;
}

bool ReadCaps(HANDLE device, ReportCaps* reportCaps) {
    // Must outlive the HidP calls below, which read from it; each return frees it.
    const PreparsedData parsed(device);
    HIDP_CAPS caps{};
    if (parsed.Get() == nullptr || HidP_GetCaps(parsed.Get(), &caps) != HIDP_STATUS_SUCCESS) {
        return false;
    }
    const uint8_t outputId = FirstReportId(parsed.Get(), HidP_Output, caps.NumberOutputValueCaps,
                                           caps.NumberOutputButtonCaps);
    // Needed only to settle `numbered`: with output identifier 0 and input identifier 3, the
    // reports count as numbered while firstOutputReportId stays 0.
    const uint8_t inputId = FirstReportId(parsed.Get(), HidP_Input, caps.NumberInputValueCaps,
                                          caps.NumberInputButtonCaps);
    *reportCaps = WinHidInfo::FromHidp(caps, outputId, outputId != 0 || inputId != 0);
    return true;
}

}  // namespace

bool WinHidInfo::Read(HANDLE device, const std::string& path, HidInterfaceInfo* info) {
    HIDD_ATTRIBUTES attributes{};
    // HidD_GetAttributes expects the size to be set before the call.
    attributes.Size = sizeof attributes;
    ReportCaps caps;
    if (!HidD_GetAttributes(device, &attributes) || !ReadCaps(device, &caps)) {
        return false;
    }
    info->path = path;
    info->vendorId = attributes.VendorID;
    info->productId = attributes.ProductID;
    info->version = attributes.VersionNumber;
    // Drops descriptor bytes a reused record may still hold.
    info->descriptor.clear();
    info->systemCaps = caps;
    return true;
}

ReportCaps WinHidInfo::FromHidp(const HIDP_CAPS& caps, uint8_t firstOutputReportId, bool numbered) {
    ReportCaps result;
    result.inputLength = caps.InputReportByteLength;
    result.outputLength = caps.OutputReportByteLength;
    result.featureLength = caps.FeatureReportByteLength;
    result.firstOutputReportId = firstOutputReportId;
    result.numbered = numbered;
    return result;
}

}  // namespace krm
