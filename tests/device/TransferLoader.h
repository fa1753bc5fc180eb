/*
 * Plays the device side of a transfer for tests: requests reach OnRequest, which counts them per
 * opcode, offers them to a test's replacement and otherwise lets AnswerAsLoader reply. A start
 * request clears the image and records the declared length and checksum, blocks then append to it,
 * and the component finish compares the two. One mutex guards this state because tests may look at
 * it while requests are handled. The sending helpers do not take that mutex, so they can be called
 * with or without it held.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "device/MessageHeader.h"
#include "platform/LittleEndian.h"
#include "resources/ComponentBuilder.h"
#include "tests/support/ScriptedHidDevice.h"

namespace krm::test {

// Answers transfer requests on a scripted device as the device's loader does: it takes blocks
// only in order and with a matching checksum, checks the whole image at the finish, acknowledges
// each step and sends its completion notice right behind, and keeps the two items of opcodes
// 0x0E00 and 0x0E01. A test replaces the answer to chosen requests.
class TransferLoader {
  public:
    static constexpr uint16_t kComponentStart = 0x0900;
    static constexpr uint16_t kComponentBlock = 0x0901;
    static constexpr uint16_t kComponentFinish = 0x0903;
    static constexpr uint16_t kSubFileStart = 0x0D08;
    static constexpr uint16_t kSubFileBlock = 0x0D09;
    static constexpr uint16_t kSubFileStep = 0x0D0B;
    static constexpr uint16_t kItem0E00 = 0x0E00;
    static constexpr uint16_t kItem0E01 = 0x0E01;

    // Handles one request instead of the loader when it returns true; `seen` counts the earlier
    // requests of the same opcode.
    using Replacement =
        std::function<bool(TransferLoader& loader, const std::vector<uint8_t>& request, int seen)>;

    explicit TransferLoader(std::shared_ptr<ScriptedHidDevice> device)
        : device_(std::move(device)) {
        device_->OnRequest([this](ScriptedHidDevice&, const std::vector<uint8_t>& request) {
            OnRequest(request);
        });
    }

    // The handler captured `this` and the device is shared, so it may outlive the loader; removing
    // the handler keeps later requests from reaching a destroyed object.
    ~TransferLoader() { device_->OnRequest(nullptr); }

    // A copy would not be the object the handler points to, yet its destructor would remove that
    // handler.
    TransferLoader(const TransferLoader&) = delete;
    TransferLoader& operator=(const TransferLoader&) = delete;

    // A later call for the same opcode takes the place of the earlier one. The count passed as
    // `seen` is not reset, so requests handled before this call are included.
    void Replace(uint16_t opcode, Replacement replacement) {
        std::lock_guard<std::mutex> guard(mutex_);
        replacements_[opcode] = std::move(replacement);
    }

    ScriptedHidDevice& Device() { return *device_; }

    // The status travels in the header's `target` field. This must not lock `mutex_`, since
    // AnswerItem calls it with the lock held and std::mutex is not recursive.
    void Answer(uint8_t kind, uint16_t opcode, std::span<const uint8_t> payload = {},
                uint8_t status = 0) {
        MessageHeader header;
        header.kind = kind;
        header.opcode = opcode;
        header.target = status;
        header.length = static_cast<uint16_t>(payload.size());
        device_->SendResponse(header, payload);
    }

    void Acknowledge(uint16_t opcode) { Answer(kKindWriteAnswer, opcode); }

    void AcknowledgeBlock(uint16_t opcode, uint8_t result) {
        const uint8_t payload[1] = {result};
        Answer(kKindWriteAnswer, opcode, payload);
    }

    // Takes the block as the loader does, but answers with `result`.
    void TakeBlockAnswering(const std::vector<uint8_t>& request, uint8_t result) {
        const MessageHeader header = MessageHeader::Read(request.data());
        // The loader's own verdict is dropped, so the answer can contradict what was stored. If a
        // first block of 10 bytes is taken but answered with 1, sending it again at offset 0 is
        // refused, because the image already holds 10 bytes.
        TakeBlock(header, PayloadOf(request));
        AcknowledgeBlock(header.opcode, result);
    }

    // A completion notice: `kind` 4, then the result byte.
    void SendNotice(uint8_t result) {
        const uint8_t notice[2] = {kKindCompletion, result};
        device_->SendReport(kNotification, notice);
    }

    std::vector<uint8_t> Image() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return image_;
    }

    // Requests with the opcode, in the order they came.
    std::vector<std::vector<uint8_t>> Requests(uint16_t opcode) const {
        std::vector<std::vector<uint8_t>> matching;
        // Filters the device's own record, so no lock on the loader's state is needed.
        for (const auto& request : device_->Requests()) {
            if (MessageHeader::Read(request.data()).opcode == opcode) {
                matching.push_back(request);
            }
        }
        return matching;
    }

    // Returns 0 for an item that was never written, which looks the same as a stored 0.
    uint8_t Item(uint16_t opcode) const {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = items_.find(opcode);
        return found == items_.end() ? 0 : found->second;
    }

  private:
    // Returns a view into `request`, which has to outlive it. The clamp makes a request shorter
    // than a header yield an empty payload, where subspan would otherwise start out of range.
    static std::span<const uint8_t> PayloadOf(const std::vector<uint8_t>& request) {
        return std::span<const uint8_t>(request).subspan(
            std::min(request.size(), MessageHeader::kSize));
    }

    void OnRequest(const std::vector<uint8_t>& request) {
        const MessageHeader header = MessageHeader::Read(request.data());
        Replacement replacement;
        int seen = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Counted whether or not a replacement exists; the post-increment gives the first
            // request of an opcode 0.
            seen = seen_[header.opcode]++;
            const auto found = replacements_.find(header.opcode);
            if (found != replacements_.end()) {
                // Copied so that it can run after the lock is released: a replacement may call
                // TakeBlockAnswering, Replace or Image, which lock the same mutex and would
                // deadlock. The copy also stays valid if the replacement installs another one for
                // its opcode.
                replacement = found->second;
            }
        }
        // A replacement that returns false falls through to the regular answer, so it should not
        // have answered by then.
        if (replacement && replacement(*this, request, seen)) {
            return;
        }
        AnswerAsLoader(header, PayloadOf(request));
    }

    void AnswerAsLoader(const MessageHeader& header, std::span<const uint8_t> payload) {
        switch (header.opcode) {
            case kComponentStart:
                // The component start has one more byte in front: its length is at payload bytes 1
                // to 4 and its checksum at 5 and 6, against 0 to 3 and 4 to 5 for the sub-file
                // start.
                Start(ReadU32(payload, 1), ReadU16(payload, 5));
                Acknowledge(header.opcode);
                break;
            case kSubFileStart:
                Start(ReadU32(payload, 0), ReadU16(payload, 4));
                Acknowledge(header.opcode);
                break;
            case kComponentBlock:
            case kSubFileBlock:
                AcknowledgeBlock(header.opcode, TakeBlock(header, payload));
                break;
            case kComponentFinish:
                // An incomplete image is reported through the status, with no payload, unlike a
                // block, whose result is a payload byte.
                Answer(kKindWriteAnswer, header.opcode, {}, ImageComplete() ? 0x00 : 0x01);
                break;
            case kSubFileStep:
                Acknowledge(header.opcode);
                SendNotice(0);
                break;
            case kItem0E00:
            case kItem0E01:
                AnswerItem(header, payload);
                break;
            // Other opcodes get no answer at all, so the sender is left waiting.
            default:
                break;
        }
    }

    void Start(uint32_t length, uint16_t checksum) {
        std::lock_guard<std::mutex> guard(mutex_);
        image_.clear();
        declaredLength_ = length;
        declaredChecksum_ = checksum;
    }

    // The result byte: 0 when the block was taken.
    uint8_t TakeBlock(const MessageHeader& header, std::span<const uint8_t> payload) {
        // Six bytes go to the offset (4) and the checksum (2), so at least one data byte is
        // required; a length of 38 carries 32. The check also keeps the subtraction below from
        // wrapping and the subspan inside the payload.
        if (header.length <= 6 || payload.size() < header.length) {
            return 1;
        }
        const uint32_t offset = ReadU32(payload, 0);
        const std::span<const uint8_t> bytes = payload.subspan(6, header.length - 6u);
        std::lock_guard<std::mutex> guard(mutex_);
        // The offset must equal the bytes held so far, which refuses both repeated and skipped
        // blocks. The checksum covers the data bytes alone, not the offset.
        if (offset != image_.size() || ReadU16(payload, 4) != GeneratorCrc16(bytes)) {
            return 1;
        }
        image_.insert(image_.end(), bytes.begin(), bytes.end());
        return 0;
    }

    // Blocks are not held to the declared length as they arrive, so an image that grew too long is
    // noticed here.
    bool ImageComplete() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return image_.size() == declaredLength_ && GeneratorCrc16(image_) == declaredChecksum_;
    }

    // A write whose length is not 1, or any other kind, gets no answer and changes nothing.
    void AnswerItem(const MessageHeader& header, std::span<const uint8_t> payload) {
        std::lock_guard<std::mutex> guard(mutex_);
        if (header.kind == kKindWrite && header.length == 1) {
            items_[header.opcode] = payload[0];
            Acknowledge(header.opcode);
        } else if (header.kind == kKindRead) {
            // operator[] creates a missing entry as 0, which is what a read before the first write
            // returns.
            const uint8_t value[1] = {items_[header.opcode]};
            Answer(kKindReadAnswer, header.opcode, value);
        }
    }

    std::shared_ptr<ScriptedHidDevice> device_;
    // Guards the members below it; mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::map<uint16_t, Replacement> replacements_;
    std::map<uint16_t, int> seen_;
    std::vector<uint8_t> image_;
    uint32_t declaredLength_ = 0;
    uint16_t declaredChecksum_ = 0;
    std::map<uint16_t, uint8_t> items_;
};

}  // namespace krm::test
