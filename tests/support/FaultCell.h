#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace krm::test {

// What a second update on the same device needs first.
enum class Afterwards {
    AsItIs,  // the plan's faults are spent, or do not stop an update
    Replug,  // the device left the bus and stays away until plugged in again
    Repair,  // the fault never wears off: the plan is cleared, the device kept as it is
};

// One fault of the emulator's plan at one point of an update, and the result the update thread
// must post for it.
struct FaultCell {
    std::string name;      // test name
    std::string fault;     // the fault, as a person names it
    std::string point;     // where in the update it strikes
    std::string settings;  // the emulator's settings string
    std::vector<int> results;
    Afterwards afterwards = Afterwards::AsItIs;
    uint32_t speedup = 0;  // clock speed-up while the update runs

    bool Expects(int result) const;
    // How many requests to leave update mode the update writes: one once the components were
    // reached (the versions checked afterwards or not), none when it never got there; unknown
    // when the device vanished under a write (the owner may close the link before the request is
    // written).
    std::optional<size_t> LeaveRequests() const;
    std::string ExpectedText() const;
    // One table row: fault, point, expected, front end, got, state afterwards, and the second
    // update's result with what it needed first.
    std::string Row(const std::string& frontEnd, int got, const std::string& state,
                    int second) const;
};

// Every cell writes the same package: "UAMC" in three blocks (the first, middle and last block
// of the matrix), then "FWUP" in one, both newer than the device's.
constexpr uint32_t kMatrixUamcBytes = 2 * 4096 + 100;
constexpr uint32_t kMatrixFwupBytes = 4096;
constexpr const char* kMatrixVersion = "3.13";
// Until the update starts the clock runs slower, so that finding the device and reading its
// versions never runs out of (sped-up) time on a busy machine.
constexpr uint32_t kMatrixFindSpeedup = 20;

// The one table of faults: the fault matrices run every cell; the session's, tool's and window's
// own tables pick cells by name and say what their program must show for them.
const std::vector<FaultCell>& FaultCells();
// The cell named `name`; for an unknown name, a cell whose settings the emulator refuses, naming
// it.
const FaultCell& FaultCellNamed(const std::string& name);

// Names the cell in test output.
void PrintTo(const FaultCell& cell, std::ostream* out);

}  // namespace krm::test
