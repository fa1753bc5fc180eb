/*
 * Emulates the device behind a report-based bus, on a clock the caller supplies. Output reports
 * are assembled into messages, each request is looked up and performed by role, and the resulting
 * Reaction becomes timed entries in one queue of input reports and bus actions. TakeOutput hands
 * these out when due, and a queued unplug or replug changes the model only at that moment, so the
 * caller has to keep polling. Injected faults can spoil, drop or replace an answer along the way.
 * Leaving the bus ends transfers in progress, while registers and newly flashed versions are kept.
 */
#include "emulator/CDeviceModel.h"

#include <algorithm>
#include <utility>

#include "emulator/CBlockReceiver.h"
#include "emulator/CComponentTargets.h"
#include "emulator/CReportFramer.h"
#include "emulator/CWireReader.h"

namespace krm {

namespace {

constexpr size_t kVersionAnswerLength = 16;
constexpr size_t kAddressedHeaderLength = 6;
// A restart request names its target with the same values that a mode read answers: 0 for update,
// 1 for normal.
constexpr uint8_t kRestartIntoUpdate = 0;
constexpr uint8_t kRestartIntoNormal = 1;
constexpr uint8_t kModeValueUpdate = 0;
constexpr uint8_t kModeValueNormal = 1;

bool IsRequest(uint8_t kind) {
    return kind == static_cast<uint8_t>(ModelMessageKind::WriteRequest) ||
           kind == static_cast<uint8_t>(ModelMessageKind::ReadRequest);
}

// AddressedRead is left out because its request is always 6 bytes; React's exact length check is
// what lets that handler read the address and count without a check of its own.
bool HasVariableLength(ModelRole role) {
    return role == ModelRole::AddressedWrite || role == ModelRole::ComponentBlock ||
           role == ModelRole::SubFileBlock;
}

bool IsComponentStep(ModelRole role) {
    return role == ModelRole::ComponentStart || role == ModelRole::ComponentBlock ||
           role == ModelRole::ComponentFinish;
}

bool IsSubFileStep(ModelRole role) {
    return role == ModelRole::SubFileStart || role == ModelRole::SubFileBlock ||
           role == ModelRole::SubFileStep;
}

}  // namespace

CDeviceModel::CDeviceModel(ModelSettings settings)
    : settings_(std::move(settings)), mode_(settings_.mode), faults_(settings_.faults) {}

// True means the report was taken, not that a request was accepted or even complete.
bool CDeviceModel::ReceiveOutputReport(uint32_t nowTick, std::span<const uint8_t> report) {
    const uint64_t now = clock_.Extend(nowTick);
    if (!onBus_ || stalled_ || report.empty() || report.size() > kModelReportLength) {
        return false;
    }
    const uint32_t frameMs = settings_.timing.reportMs;
    // A report takes effect one frame after its booked time, so answers are timed from there and
    // not from the call.
    const uint64_t seen = outputFrames_.Book(now, frameMs) + frameMs;
    if (auto message = assembler_.Feed(report)) {
        HandleRequest(seen, *message);
    }
    return true;
}

uint32_t CDeviceModel::WriteReturnsInMs(uint32_t nowTick) {
    const uint64_t now = clock_.Extend(nowTick);
    return static_cast<uint32_t>(outputFrames_.NextFree(now) - now);
}

std::optional<ModelOutput> CDeviceModel::TakeOutput(uint32_t nowTick) {
    const uint64_t now = clock_.Extend(nowTick);
    // A late taker still gets one input report per frame, as the host's IN tokens come.
    const bool report = queue_.NextIsReport();
    if (report && inputFrames_.NextFree(now) > now) {
        return std::nullopt;
    }
    // `report` had to be read before this call, because the pop changes which entry is next.
    auto output = queue_.PopDue(now);
    if (!output) {
        return output;
    }
    if (report) {
        inputFrames_.Book(now, settings_.timing.reportMs);
    } else {
        // Mode and bus state change here, not when the action was queued.
        Apply(std::get<PendingBusAction>(*output));
    }
    return output;
}

std::optional<uint32_t> CDeviceModel::NextOutputInMs(uint32_t nowTick) {
    const uint64_t now = clock_.Extend(nowTick);
    auto due = queue_.NextDue();
    if (!due) {
        return std::nullopt;
    }
    if (queue_.NextIsReport()) {
        // Uses the same limit as TakeOutput, or the caller would be told 0 and then get nothing.
        // With a report due at 1000, the next frame free at 1008 and now at 1002, the answer is 6.
        due = std::max(*due, inputFrames_.NextFree(now));
    }
    return *due <= now ? 0 : static_cast<uint32_t>(std::min<uint64_t>(*due - now, UINT32_MAX));
}

bool CDeviceModel::SendNotification(uint32_t nowTick, uint8_t kind, uint16_t value) {
    return QueueUnsolicited(nowTick, {CReportFramer::Notification(kind, value)});
}

bool CDeviceModel::SendCompletionNotice(uint32_t nowTick, uint8_t result) {
    return QueueUnsolicited(nowTick, {CReportFramer::CompletionNotice(result)});
}

bool CDeviceModel::SendText(uint32_t nowTick, uint8_t tag, std::string_view text) {
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto reports = CReportFramer::Text(tag, bytes);
    return !reports.empty() && QueueUnsolicited(nowTick, reports);
}

void CDeviceModel::Unplug() {
    // Clears bus actions too, so a replug still pending from a restart cannot bring the device
    // back. Apply, in contrast, drops only the reports.
    queue_.Clear();
    Leave();
}

void CDeviceModel::Plug() {
    onBus_ = true;
    Boot();
}

void CDeviceModel::SetVersion(size_t kind, std::string text) {
    settings_.versions.at(kind) = std::move(text);
    // A flashed version still waiting would overwrite this text at the next boot into normal mode.
    flashedVersions_.at(kind).reset();
}

void CDeviceModel::SetFaults(ModelFaultSettings faults) {
    // Copied before the move below empties the argument. Both are needed: lasting switches such as
    // keepOld are read from settings_, while faults tied to a request or moment are asked of
    // faults_.
    settings_.faults = faults;
    faults_ = CFaultPlan(std::move(faults));
    stalled_ = false;
}

uint16_t CDeviceModel::ProductOf(ModelMode mode) const {
    return mode == ModelMode::Update ? kModelProductUpdate : settings_.normalProductId;
}

void CDeviceModel::HandleRequest(uint64_t now, std::span<const uint8_t> message) {
    const auto request = ModelMessageHeader::Read(message);
    // These are dropped without an answer: requests that come after a departure was scheduled,
    // unreadable headers, and kinds that are not requests.
    if (goingAway_ || !request || !IsRequest(request->kind)) {
        return;
    }
    // Asked before the length and the opcode are checked, so answers that refuse a request can be
    // spoiled as well. An injected refusal does not reach React, so the request has no effect.
    const ModelAnswerFault fault = faults_.OnRequest(request->opcode);
    if (fault == ModelAnswerFault::Nak) {
        Queue(now, Refuse(*request, ModelRefusal::Injected), fault);
        return;
    }
    // The message may be longer than its header says, and the surplus is cut off below. A shorter
    // one must be refused here, since subspan needs a range inside the message.
    const size_t end = ModelMessageHeader::kSize + request->length;
    if (end > message.size()) {
        Queue(now, Refuse(*request, ModelRefusal::BadLength), fault);
        return;
    }
    Queue(now, React(*request, message.subspan(ModelMessageHeader::kSize, request->length)), fault);
}

CDeviceModel::Reaction CDeviceModel::React(const ModelMessageHeader& request,
                                           std::span<const uint8_t> payload) {
    const auto kind = static_cast<ModelMessageKind>(request.kind);
    const ModelCommandRow* row = CDeviceCommandTable::Find(request.opcode, kind);
    if (row == nullptr) {
        return Refuse(request, ModelRefusal::UnknownRequest);
    }
    if (!HasVariableLength(row->role) && payload.size() != row->requestLength) {
        return Refuse(request, ModelRefusal::BadLength);
    }
    return Perform(*row, request, payload);
}

CDeviceModel::Reaction CDeviceModel::Perform(const ModelCommandRow& row,
                                             const ModelMessageHeader& request,
                                             std::span<const uint8_t> payload) {
    switch (row.role) {
        case ModelRole::Restart:
            return Restart(request);
        case ModelRole::ReadMode: {
            Reaction reaction = Accept(request);
            reaction.header.value =
                mode_ == ModelMode::Update ? kModeValueUpdate : kModeValueNormal;
            return reaction;
        }
        case ModelRole::ReadVersion:
            return ReadVersion(request);
        case ModelRole::AddressedWrite:
            return AddressedWrite(request, payload);
        case ModelRole::AddressedRead:
            return AddressedRead(request, payload);
        default:
            return IsComponentStep(row.role) || IsSubFileStep(row.role)
                       ? PerformTransfer(row, request, payload)
                       : PerformGeneric(row, request, payload);
    }
}

CDeviceModel::Reaction CDeviceModel::PerformGeneric(const ModelCommandRow& row,
                                                    const ModelMessageHeader& request,
                                                    std::span<const uint8_t> payload) {
    const uint16_t opcode = request.opcode;
    switch (row.role) {
        case ModelRole::StoreValue:
            registers_.WriteValue(opcode, request.value);
            return Accept(request);
        case ModelRole::StorePayload:
            registers_.WritePayload(opcode, request.value, payload,
                                    CDeviceCommandTable::SelectorLength(opcode));
            return Accept(request);
        case ModelRole::AnswerByte:
            registers_.WriteValue(opcode, request.value);
            return Accept(request, {CRegisterStore::PatternByte(opcode, request.value, 0)});
        case ModelRole::ReadValue: {
            Reaction reaction = Accept(request);
            reaction.header.value = registers_.ReadValue(opcode);
            return reaction;
        }
        // Only ReadPayload gets here; the other roles have their own cases above or were handled
        // by Perform.
        default:
            return Accept(request,
                          registers_.ReadPayload(opcode, request.value, payload, row.answerLength));
    }
}

CDeviceModel::Reaction CDeviceModel::PerformTransfer(const ModelCommandRow& row,
                                                     const ModelMessageHeader& request,
                                                     std::span<const uint8_t> payload) {
    if (IsComponentStep(row.role) && mode_ != ModelMode::Update) {
        return Refuse(request, ModelRefusal::BadState);  // only the loader writes components
    }
    switch (row.role) {
        case ModelRole::ComponentStart:
            return Verdict(request, loader_.Start(payload));
        case ModelRole::ComponentBlock:
            return ComponentBlock(request, payload);
        case ModelRole::ComponentFinish:
            return ComponentFinish(request);
        case ModelRole::SubFileStart:
            return Verdict(request, subFile_.Start(payload));
        case ModelRole::SubFileBlock:
            return SubFileBlock(request, payload);
        default:
            return SubFileStep(request);
    }
}

// Only records the target mode in the reaction. Queue schedules the bus actions after the answer's
// last report, so the host can read the acceptance before the device leaves.
CDeviceModel::Reaction CDeviceModel::Restart(const ModelMessageHeader& request) {
    if (request.value != kRestartIntoUpdate && request.value != kRestartIntoNormal) {
        return Refuse(request, ModelRefusal::BadArgument);
    }
    if (faults_.TakeUnplug(ModelUnplugPoint::BeforeRestart)) {
        return LeaveBus(0);
    }
    Reaction reaction = Accept(request);
    reaction.restartInto =
        request.value == kRestartIntoUpdate ? ModelMode::Update : ModelMode::Normal;
    return reaction;
}

CDeviceModel::Reaction CDeviceModel::ReadVersion(const ModelMessageHeader& request) {
    const bool known = mode_ == ModelMode::Normal || settings_.versionsInUpdateMode;
    if (settings_.faults.versionsFail || !known) {
        return Refuse(request, ModelRefusal::BadState);
    }
    const auto kind = CComponentTargets::KindOfSelector(request.value);
    if (!kind) {
        return Refuse(request, ModelRefusal::BadArgument);
    }
    // Read from settings_, so a version just flashed shows up only after Boot has moved it there.
    const std::string& text = settings_.versions[*kind];
    std::vector<uint8_t> answer(text.begin(), text.end());
    // Pads short text with zeros and cuts long text: 20 characters lose their last 4, and a text
    // of 16 or more leaves no terminating zero.
    answer.resize(kVersionAnswerLength, 0);
    return Accept(request, std::move(answer));
}

CDeviceModel::Reaction CDeviceModel::AddressedWrite(const ModelMessageHeader& request,
                                                    std::span<const uint8_t> payload) {
    // The size test comes first because the count at offset 4 can be read only from a full header.
    // A count of 3 needs 9 bytes in all.
    if (payload.size() < kAddressedHeaderLength ||
        payload.size() != kAddressedHeaderLength + CWireReader::U16(payload, 4)) {
        return Refuse(request, ModelRefusal::BadLength);
    }
    registers_.WriteAddressed(request.opcode, request.value, CWireReader::U32(payload, 0),
                              payload.subspan(kAddressedHeaderLength));
    return Accept(request);
}

CDeviceModel::Reaction CDeviceModel::AddressedRead(const ModelMessageHeader& request,
                                                   std::span<const uint8_t> payload) {
    const size_t count = CWireReader::U16(payload, 4);
    // The answer's length field has 16 bits, so beside the 6 echoed bytes at most 65529 data bytes
    // fit.
    if (kAddressedHeaderLength + count > UINT16_MAX) {
        return Refuse(request, ModelRefusal::BadArgument);
    }
    std::vector<uint8_t> answer(payload.begin(), payload.end());
    const auto bytes = registers_.ReadAddressed(request.opcode, request.value,
                                                CWireReader::U32(payload, 0), count);
    answer.insert(answer.end(), bytes.begin(), bytes.end());
    return Accept(request, std::move(answer));
}

CDeviceModel::Reaction CDeviceModel::ComponentBlock(const ModelMessageHeader& request,
                                                    std::span<const uint8_t> payload) {
    const auto index = CBlockReceiver::BlockIndex(payload);
    // Both faults fire before the loader sees the block, so it is not stored and gets no answer. A
    // payload too short for an offset skips them and is refused by the loader.
    if (index && faults_.TakeUnplug(ModelUnplugPoint::AtBlock, *index)) {
        return LeaveBus(0);
    }
    if (index && faults_.TakeStall(*index)) {
        return Stall();
    }
    uint8_t result = 0;
    const ModelRefusal refusal = loader_.Block(payload, &result);
    if (refusal != ModelRefusal::None) {
        return Refuse(request, refusal);
    }
    // Also true for a repeated last block, whose result can therefore be replaced again.
    if (loader_.HasCompleteImage()) {
        result = faults_.LastBlockResult(result);
    }
    return Accept(request, {result});
}

CDeviceModel::Reaction CDeviceModel::ComponentFinish(const ModelMessageHeader& request) {
    const auto kind = loader_.CurrentKind();
    const uint32_t finishMs = kind ? settings_.timing.finishMs[*kind] : 0;
    if (faults_.TakeUnplug(ModelUnplugPoint::DuringFinish)) {
        // Leaves halfway through the processing time without calling Finish, so nothing is stored:
        // with 900 ms it goes after 450.
        return LeaveBus(finishMs / 2);
    }
    Reaction reaction = Verdict(request, loader_.Finish());
    reaction.processingMs = finishMs;
    // The new version waits in flashedVersions_ until a boot into normal mode. With keepOld it is
    // not handed over, though the finish still succeeds.
    if (kind && reaction.header.target == kModelStatusAccepted && !settings_.faults.keepOld) {
        flashedVersions_[*kind] = loader_.StoredVersion(*kind);
    }
    return reaction;
}

CDeviceModel::Reaction CDeviceModel::SubFileBlock(const ModelMessageHeader& request,
                                                  std::span<const uint8_t> payload) {
    uint8_t result = 0;
    const ModelRefusal refusal = subFile_.Block(payload, &result);
    if (refusal != ModelRefusal::None) {
        return Refuse(request, refusal);
    }
    return Accept(request, {subFile_.IsComplete() ? faults_.LastBlockResult(result) : result});
}

CDeviceModel::Reaction CDeviceModel::SubFileStep(const ModelMessageHeader& request) {
    Reaction reaction = Verdict(request, subFile_.Step(request.value));
    // Only an accepted step earns a completion notice, which Queue sends after the answer.
    reaction.noticeAfter = reaction.header.target == kModelStatusAccepted;
    return reaction;
}

// The header's length is filled in by Queue, since Spoil may still change the payload.
CDeviceModel::Reaction CDeviceModel::Accept(const ModelMessageHeader& request,
                                            std::vector<uint8_t> payload) {
    Reaction reaction;
    reaction.header =
        ModelMessageHeader::AnswerTo(request, kModelStatusAccepted, ModelRefusal::None);
    reaction.payload = std::move(payload);
    return reaction;
}

CDeviceModel::Reaction CDeviceModel::Refuse(const ModelMessageHeader& request,
                                            ModelRefusal reason) {
    Reaction reaction;
    reaction.header = ModelMessageHeader::AnswerTo(request, kModelStatusRefused, reason);
    return reaction;
}

CDeviceModel::Reaction CDeviceModel::Verdict(const ModelMessageHeader& request,
                                             ModelRefusal refusal) {
    return refusal == ModelRefusal::None ? Accept(request) : Refuse(request, refusal);
}

CDeviceModel::Reaction CDeviceModel::LeaveBus(uint32_t afterMs) {
    Reaction reaction;
    reaction.leaveBus = true;
    reaction.processingMs = afterMs;
    return reaction;
}

CDeviceModel::Reaction CDeviceModel::Stall() {
    Reaction reaction;
    reaction.stall = true;
    return reaction;
}

void CDeviceModel::Spoil(ModelAnswerFault fault, ModelMessageHeader* header,
                         std::vector<uint8_t>* payload) {
    switch (fault) {
        case ModelAnswerFault::BadLength:
            // Queue sets the length field afterwards, so header and payload still agree and only
            // the length expected for the command is missed.
            payload->push_back(0);
            break;
        case ModelAnswerFault::BadKind:
            header->kind ^= 2;  // write answer <-> read answer
            break;
        case ModelAnswerFault::BadOpcode:
            ++header->opcode;
            break;
        default:
            break;
    }
}

void CDeviceModel::Queue(uint64_t now, Reaction reaction, ModelAnswerFault fault) {
    // Work starts after the last report already queued, so answers keep their order. With now at
    // 100, a last report due at 108 and 50 ms of processing, the start is 158.
    const uint64_t start = std::max(now, queue_.LastReportDue()) + reaction.processingMs;
    if (reaction.leaveBus) {
        // Set at once, though the unplug may lie in the future, so that HandleRequest ignores what
        // arrives in between.
        goingAway_ = true;
        queue_.Push(start, PendingBusAction{PendingBusAction::Type::Unplug, 0});
        return;
    }
    if (reaction.stall) {
        // From here ReceiveOutputReport takes no reports until Leave or SetFaults clears the flag.
        stalled_ = true;
        return;
    }
    uint64_t done = start;
    // A dropped answer loses only its reports: the request has already taken effect, and a restart
    // or notice still follows, counted from `start`.
    if (fault != ModelAnswerFault::Drop) {
        Spoil(fault, &reaction.header, &reaction.payload);
        reaction.header.length = static_cast<uint16_t>(reaction.payload.size());
        const auto header = reaction.header.Bytes();
        std::vector<uint8_t> message(header.begin(), header.end());
        message.insert(message.end(), reaction.payload.begin(), reaction.payload.end());
        done = QueueReports(start, CReportFramer::Response(message));
    }
    if (reaction.restartInto) {
        ScheduleRestart(done, *reaction.restartInto);
    }
    if (reaction.noticeAfter) {
        QueueReports(done + settings_.timing.stepMs, {CReportFramer::CompletionNotice(0)});
    }
}

// Spaces the reports one frame apart and returns when the last is due: from 100 with 8 ms frames,
// two reports are due at 108 and 116. An empty list returns the start.
uint64_t CDeviceModel::QueueReports(uint64_t start, const std::vector<ModelInputReport>& reports) {
    uint64_t due = start;
    for (const ModelInputReport& report : reports) {
        due += settings_.timing.reportMs;
        queue_.Push(due, report);
    }
    return due;
}

void CDeviceModel::ScheduleRestart(uint64_t at, ModelMode target) {
    const bool staysAway = faults_.TakeUnplug(ModelUnplugPoint::DuringRestart);
    const bool refusesUpdate = settings_.faults.neverReturnInUpdateMode;
    // Set even when the device stays away, since Apply switches to this mode at the unplug and a
    // later Plug then boots into it.
    restartMode_ = target == ModelMode::Update && refusesUpdate ? ModelMode::Normal : target;
    restarting_ = true;
    goingAway_ = true;
    queue_.Push(at, PendingBusAction{PendingBusAction::Type::Unplug, 0});
    if (staysAway) {
        return;
    }
    const uint64_t back = at + settings_.timing.restartMs;
    queue_.Push(back, PendingBusAction{PendingBusAction::Type::Replug, ProductOf(restartMode_)});
    // The mode is tested first, so a restart into normal mode does not use up the ramp fault.
    if (restartMode_ == ModelMode::Update && faults_.TakeUnplug(ModelUnplugPoint::DuringRamp)) {
        queue_.Push(back + settings_.timing.rampUnplugMs,
                    PendingBusAction{PendingBusAction::Type::Unplug, 0});
    }
}

bool CDeviceModel::QueueUnsolicited(uint32_t nowTick,
                                    const std::vector<ModelInputReport>& reports) {
    const uint64_t now = clock_.Extend(nowTick);
    if (!onBus_) {
        return false;
    }
    // Waits behind reports already queued, so it cannot split the reports of an answer.
    QueueReports(std::max(now, queue_.LastReportDue()), reports);
    return true;
}

void CDeviceModel::Apply(const PendingBusAction& action) {
    if (action.type == PendingBusAction::Type::Replug) {
        mode_ = restartMode_;
        Plug();
        return;
    }
    if (restarting_) {
        // The mode changes already at the unplug, because a replug may not follow.
        mode_ = restartMode_;
    }
    // Pending bus actions stay, or the replug that ends a restart would be lost.
    queue_.DropReports();
    Leave();
}

void CDeviceModel::Leave() {
    onBus_ = false;
    // Frames booked before the break must not delay traffic after the next plug.
    outputFrames_.Reset();
    inputFrames_.Reset();
    goingAway_ = false;
    restarting_ = false;
    stalled_ = false;  // leaving the bus resets the endpoint, as a USB reset clears a halt
    assembler_.Reset();
    // A half-sent image is lost here; finished ones remain, as Abort keeps what was stored.
    loader_.Abort();
    subFile_.Abort();
}

void CDeviceModel::Boot() {
    goingAway_ = false;
    restarting_ = false;
    // A boot into update mode leaves flashed versions waiting, so they take effect only once the
    // device runs normally.
    if (mode_ != ModelMode::Normal) {
        return;
    }
    for (size_t kind = 0; kind < kComponentKinds; ++kind) {
        if (flashedVersions_[kind]) {
            settings_.versions[kind] = *flashedVersions_[kind];
            flashedVersions_[kind].reset();
        }
    }
}

}  // namespace krm
