#include "tests/support/FaultCell.h"

#include <algorithm>
#include <array>
#include <deque>

namespace krm::test {
namespace {

// The device finishes each component in 200 ms, so the matrix spends its time on the faults.
constexpr const char* kDevice = "finish-ms=200,";
constexpr uint32_t kSpeedup = 100;
// Five unanswered finish requests of a "UAMC" wait 5 x 391.5 s.
constexpr uint32_t kLongWaitSpeedup = 250;

constexpr int kLinkStopped = -11;
constexpr int kNotAccepted = -15;
constexpr int kNotFinished = -16;
constexpr int kVersionMismatch = -17;
constexpr int kStayedInUpdateMode = -18;

struct AnswerFault {
    const char* key;
    const char* text;
    const char* id;
};

constexpr std::array<AnswerFault, 5> kAnswerFaults = {{
    {"nak", "NAK status", "Nak"},
    {"drop", "dropped answer", "Drop"},
    {"bad-length", "wrong length", "BadLength"},
    {"bad-kind", "wrong kind", "BadKind"},
    {"bad-opcode", "wrong opcode", "BadOpcode"},
}};

// A request of the transfer, with the attempts the transfer gives it.
struct TransferPoint {
    const char* id;
    const char* text;
    const char* opcode;
    int attempt;   // of that opcode, counted over the whole update
    int attempts;  // before the transfer gives up
    int failure;   // what the transfer then returns
};

// "UAMC" blocks are 0x0901 attempts 1 to 3 when none is repeated.
constexpr std::array<TransferPoint, 5> kTransferPoints = {{
    {"Start", "start request", "0x0900", 1, 3, -15},
    {"FirstBlock", "first block", "0x0901", 1, 5, -15},
    {"MiddleBlock", "middle block", "0x0901", 2, 5, -15},
    {"LastBlock", "last block", "0x0901", 3, 5, -15},
    {"Finish", "finish", "0x0903", 1, 5, -16},
}};

// Attempt `attempt` of `opcode` to attempt `attempt` + `count` - 1.
std::string Rule(const char* key, const char* opcode, int attempt, int count) {
    return std::string(key) + "=" + opcode + "@" + std::to_string(attempt) + "*" +
           std::to_string(count);
}

std::string Attempts(int first, int count) {
    return count == 1
               ? "attempt " + std::to_string(first)
               : "attempts " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

void AddCell(std::vector<FaultCell>& cells, FaultCell cell) {
    cell.settings = kDevice + cell.settings;
    if (cell.speedup == 0) {
        cell.speedup = kSpeedup;
    }
    cells.push_back(std::move(cell));
}

// Before command 1: the version read, and the device leaving on the restart request itself.
void AddBeforeCommandOne(std::vector<FaultCell>& cells) {
    // Nor after it: the versions written cannot be confirmed.
    AddCell(cells, {"VersionsRefused",
                    "command 11 refused",
                    "version read, normal mode",
                    "versions-fail=1",
                    {kVersionMismatch},
                    Afterwards::Repair});
    AddCell(cells, {"VersionsRefusedInUpdateMode",
                    "command 11 refused",
                    "version read, plugged in update mode",
                    "mode=update",
                    {0},
                    Afterwards::AsItIs});
    // The first attempt is in flight when the device leaves (-11); the fourth finds the link
    // stopped (-7) or already closed by its owner (-4).
    AddCell(cells, {"UnplugOnCommandOne",
                    "unplug",
                    "command 1, value 0",
                    "unplug=before-restart",
                    {-7, -4},
                    Afterwards::Replug});
}

// Command 1 with value 0 gets four attempts, one right after the other.
void AddCommandOneAttempts(std::vector<FaultCell>& cells) {
    for (int count = 1; count <= 4; ++count) {
        AddCell(cells, {"NakCommandOneAttempts" + std::to_string(count),
                        "NAK status",
                        "command 1, value 0, " + Attempts(1, count),
                        Rule("nak", "0x0001", 1, count),
                        {count < 4 ? 0 : -13},
                        Afterwards::AsItIs});
    }
    // Any other spoiled answer still restarts the device: the attempts after the first find it
    // leaving or gone, and the fourth's code is posted. The device stays away 20 s (200 ms real),
    // as a real one is away far longer than the attempts take: back within the attempts, it would
    // take one of them on its new link, which a loaded machine made happen now and then.
    for (const AnswerFault& fault : kAnswerFaults) {
        if (std::string(fault.key) == "nak") {
            continue;
        }
        AddCell(cells, {std::string(fault.id) + "CommandOneAttempt1",
                        fault.text,
                        "command 1, value 0, attempt 1",
                        std::string("restart-ms=20000,") + Rule(fault.key, "0x0001", 1, 1),
                        {-7, -4},
                        Afterwards::AsItIs});
    }
}

void AddRestartAndRamp(std::vector<FaultCell>& cells) {
    AddCell(cells, {"UnplugDuringRestart",
                    "unplug",
                    "restart into update mode",
                    "unplug=restart",
                    {-2},
                    Afterwards::Replug});
    AddCell(cells, {"NeverInUpdateMode",
                    "never back in update mode",
                    "restart into update mode",
                    "no-update-mode=1",
                    {-2},
                    Afterwards::Repair});
    AddCell(cells, {"UnplugDuringRamp", "unplug", "ramp", "unplug=ramp", {-2}, Afterwards::Replug});
    // Gone 2 s before the ramp ends: the poll after it finds no device. A slower clock keeps
    // those 2 s longer than a loaded machine's scheduling delays.
    AddCell(cells, {"UnplugBeforeSecondPoll",
                    "unplug",
                    "second poll",
                    "unplug=ramp,ramp-unplug-ms=8000",
                    {-2},
                    Afterwards::Replug,
                    kMatrixFindSpeedup});
}

void AddTransfer(std::vector<FaultCell>& cells) {
    for (const TransferPoint& point : kTransferPoints) {
        for (const AnswerFault& fault : kAnswerFaults) {
            const bool longWaits =
                std::string(point.opcode) == "0x0903" && std::string(fault.key) == "drop";
            const uint32_t speedup = longWaits ? kLongWaitSpeedup : kSpeedup;
            AddCell(cells, {std::string(fault.id) + point.id + "Once",
                            fault.text,
                            std::string(point.text) + ", " + Attempts(point.attempt, 1),
                            Rule(fault.key, point.opcode, point.attempt, 1),
                            {0},
                            Afterwards::AsItIs,
                            speedup});
            AddCell(cells,
                    {std::string(fault.id) + point.id + "Always",
                     fault.text,
                     std::string(point.text) + ", " + Attempts(point.attempt, point.attempts),
                     Rule(fault.key, point.opcode, point.attempt, point.attempts),
                     {point.failure},
                     Afterwards::AsItIs,
                     speedup});
        }
    }
    for (int block = 0; block < 3; ++block) {
        AddCell(cells, {std::string("UnplugAt") + kTransferPoints[1 + block].id,
                        "unplug",
                        std::string(kTransferPoints[1 + block].text),
                        "unplug=block:" + std::to_string(block),
                        {-11},
                        Afterwards::Replug});
    }
    // Still on the bus, but taking no report from the middle block on: it goes unanswered, each
    // repetition's write times out, and the request to leave update mode is written but never
    // taken. Only a reset of the endpoint (its plan cleared here) ends the stall.
    AddCell(cells, {"StallAtMiddleBlock",
                    "endpoint stalled",
                    "middle block",
                    "stall=block:1",
                    {kNotAccepted},
                    Afterwards::Repair});
    AddCell(cells, {"LastBlockResult",
                    "result byte 1",
                    "last block",
                    "last-block-result=1",
                    {-15},
                    Afterwards::Repair});
    AddCell(cells,
            {"UnplugDuringFinish", "unplug", "finish", "unplug=finish", {-11}, Afterwards::Replug});
}

// Command 1 with value 1 ends every update; its result is not used, but the device must come
// back in normal mode: a refusal leaves it in update mode, any other spoiled answer still
// restarts it.
void AddLeaveUpdateMode(std::vector<FaultCell>& cells) {
    for (const AnswerFault& fault : kAnswerFaults) {
        const bool refused = std::string(fault.key) == "nak";
        AddCell(cells, {std::string(fault.id) + "CommandOneValueOne",
                        fault.text,
                        "command 1, value 1",
                        Rule(fault.key, "0x0001", 2, 1),
                        {refused ? kStayedInUpdateMode : 0},
                        Afterwards::AsItIs});
    }
    // Every step confirmed, but the old firmware kept: the versions read back differ.
    AddCell(cells, {"KeepsOldFirmware",
                    "old firmware kept",
                    "restart into normal mode",
                    "keep-old=1",
                    {kVersionMismatch},
                    Afterwards::Repair});
}

std::vector<FaultCell> MakeCells() {
    std::vector<FaultCell> cells;
    AddBeforeCommandOne(cells);
    AddCommandOneAttempts(cells);
    AddRestartAndRamp(cells);
    AddTransfer(cells);
    AddLeaveUpdateMode(cells);
    return cells;
}

}  // namespace

bool FaultCell::Expects(int result) const {
    return std::find(results.begin(), results.end(), result) != results.end();
}

std::optional<size_t> FaultCell::LeaveRequests() const {
    if (Expects(kLinkStopped)) {
        return std::nullopt;
    }
    const bool written = std::all_of(results.begin(), results.end(), [](int result) {
        return result == 0 || result == kNotAccepted || result == kNotFinished ||
               result == kVersionMismatch || result == kStayedInUpdateMode;
    });
    return written ? 1 : 0;
}

std::string FaultCell::ExpectedText() const {
    std::string text;
    for (const int result : results) {
        text += (text.empty() ? "" : " or ") + std::to_string(result);
    }
    return text;
}

std::string FaultCell::Row(const std::string& frontEnd, int got, const std::string& state,
                           int second) const {
    static constexpr std::array<const char*, 3> kPrepared = {"", " after a replug",
                                                             " with the plan cleared"};
    return "| " + fault + " | " + point + " | " + ExpectedText() + " | " + frontEnd + " | " +
           std::to_string(got) + " | " + state + " | " + std::to_string(second) +
           kPrepared[static_cast<size_t>(afterwards)] + " |";
}

void PrintTo(const FaultCell& cell, std::ostream* out) {
    *out << cell.fault << " at " << cell.point << " (" << cell.settings << ")";
}

const std::vector<FaultCell>& FaultCells() {
    static const std::vector<FaultCell> cells = MakeCells();
    return cells;
}

const FaultCell& FaultCellNamed(const std::string& name) {
    for (const FaultCell& cell : FaultCells()) {
        if (cell.name == name) {
            return cell;
        }
    }
    // Tables are built before any test runs, so the test that uses it fails on the settings.
    static std::deque<FaultCell> unknown;
    unknown.push_back({name, "", "", "no-such-fault-cell=" + name, {}});
    return unknown.back();
}

}  // namespace krm::test
