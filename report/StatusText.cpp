/*
 * Translates a status number into what happened and what the user can do about it. DescribeStatus
 * searches one constant table whose rows share a few advice texts, and has a general answer for a
 * number that is not in it.
 */
#include "report/StatusText.h"

#include <array>

#include "device/CommandStatus.h"

namespace krm {
namespace {

constexpr const char* kReplug =
    "Unplug the KRM-2468, plug it in again and run the update again; a device left in update "
    "mode can be updated again.";
// Given when a component was rejected or failed its integrity check, where replugging the device
// would not change the package.
constexpr const char* kOtherPackage =
    "Use an intact package (without --package, the one the tool carries); the device can be "
    "updated again.";
constexpr const char* kStayed =
    "Unplug the KRM-2468 and plug it in again; running the update again is safe.";

// The one failure advice that does not ask for a replug or another package: the device is in use
// by another program's update.
constexpr const char* kWaitForOther =
    "Wait until the other program has finished, then run the update again.";

struct StatusRow {
    int status;
    StatusText text;
};

// The row count must be kept in step with the list. One row too many does not compile, but a count
// that is too high compiles and leaves a value-initialized row with status 0 at the end.
constexpr std::array<StatusRow, 17> kRows = {{
    {kStatusOk, {"success", ""}},
    {kStatusNothingToSend, {"there was nothing to send to the device", kReplug}},
    {kStatusNoUpdateMode,
     {"the device did not come back in update mode, with a link open, in time", kReplug}},
    {kStatusNoLink, {"no link to the device was open: it is not connected, or it left", kReplug}},
    {kStatusUnsupported, {"the command is not supported", kReplug}},
    {kStatusTimeout, {"the device did not answer in time", kReplug}},
    {kStatusComponentRejected,
     {"a firmware component is not valid for the device (wrong kind, or malformed)",
      kOtherPackage}},
    {kStatusBadParameter, {"a parameter was out of range", kReplug}},
    {kStatusLinkStopped,
     {"the link stopped while the tool waited for the device: the device left the bus", kReplug}},
    {kStatusUnexpectedAnswer,
     {"the device's answer was not the one expected (kind, command or length)", kReplug}},
    {kStatusDeviceRefused, {"the device refused the request", kReplug}},
    {kStatusIntegrityFailed, {"a firmware component failed its integrity check", kOtherPackage}},
    {kStatusStepNotAcknowledged,
     {"the device did not acknowledge a step of the transfer, even after retries", kReplug}},
    {kStatusFinishNotConfirmed,
     {"the device did not confirm the end of a component's transfer", kReplug}},
    {kStatusVersionMismatch,
     {"the device, back in normal mode, does not report the version that was written", kReplug}},
    {kStatusStayedInUpdateMode,
     {"the firmware was written, but the device stayed in update mode", kStayed}},
    {kStatusDeviceBusy,
     {"another program is updating this KRM-2468; nothing was sent to it", kWaitForOther}},
}};

}  // namespace

StatusText DescribeStatus(int status) {
    // The first row with the number wins, so a second row for the same status would never be
    // reached.
    for (const StatusRow& row : kRows) {
        if (row.status == status) {
            return row.text;
        }
    }
    // A status added without a row here still gets usable advice.
    return {"a status this tool does not know", kReplug};
}

}  // namespace krm
