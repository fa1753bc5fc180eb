#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/ReportDescriptorParser.h"

namespace {

// A report that exists has at least one data byte after its identifier; 16 bits hold the rest.
bool PlausibleLength(int length) {
    return length == 0 || (length >= 2 && length <= 0xFFFF);
}

bool Plausible(const krm::ReportCaps& caps) {
    return PlausibleLength(caps.inputLength) && PlausibleLength(caps.outputLength) &&
           PlausibleLength(caps.featureLength) && (caps.numbered || caps.firstOutputReportId == 0);
}

}  // namespace

// Any bytes: the parser must stay inside them, give a reason exactly when it refuses, and never
// report lengths that no descriptor can declare.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krm::ReportCaps caps;
    std::string error;
    const bool parsed = krm::ReportDescriptorParser::Parse(std::span(data, size), &caps, &error);
    if (parsed != error.empty() || (parsed && !Plausible(caps))) {
        __builtin_trap();
    }
    return 0;
}
