#pragma once

namespace krm {

// A status code (device/CommandStatus.h) as the tool explains it: what it means, and what to do
// about it.
struct StatusText {
    const char* meaning;
    const char* nextStep;
};

// The words for `status`; a code the table does not know gets words that say so.
StatusText DescribeStatus(int status);

}  // namespace krm
