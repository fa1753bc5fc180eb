/*
 * Receives one component image for a chosen kind and stores it once it proves valid. Start picks
 * the kind and opens the block receiver, Block passes data on, and Finish checks and parses the
 * image before it replaces the stored one. Stored images and versions survive Abort and later
 * starts; only another successful finish of the same kind replaces them.
 */
#include "emulator/CComponentLoader.h"

#include <algorithm>

#include "emulator/CComponentTargets.h"
#include "emulator/CWireReader.h"
#include "firmware/CFirmFile.h"

namespace krm {

namespace {

std::string VersionText(std::span<const uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

}  // namespace

ModelRefusal CComponentLoader::Start(std::span<const uint8_t> payload) {
    if (payload.size() != kStartLength) {
        return ModelRefusal::BadLength;
    }
    const auto kind = CComponentTargets::KindOfTarget(payload[0]);
    const uint32_t length = CWireReader::U32(payload, 1);
    // The kind is tested first because it indexes the size limit. Nothing has changed yet, so a
    // refused start leaves a running transfer as it was.
    if (!kind || length == 0 || length > kComponentSizeLimit[*kind]) {
        return ModelRefusal::BadArgument;
    }
    kind_ = kind;
    finished_ = false;
    receiver_.Begin(length, CWireReader::U16(payload, 5));
    return ModelRefusal::None;
}

ModelRefusal CComponentLoader::Block(std::span<const uint8_t> payload, uint8_t* result) {
    const ModelRefusal refusal = receiver_.Accept(payload);
    *result = receiver_.ResultByte();
    return refusal;
}

ModelRefusal CComponentLoader::Finish() {
    // Success resets the receiver, so without this early answer a repeat would be refused as
    // incomplete.
    if (finished_) {
        return ModelRefusal::None;  // a repeated finish whose answer the host missed
    }
    if (!receiver_.IsComplete()) {
        return ModelRefusal::BadState;
    }
    if (!receiver_.WholeChecksumMatches()) {
        return ModelRefusal::BadChecksum;
    }
    std::string version;
    const ModelRefusal refusal = ValidateImage(&version);
    if (refusal != ModelRefusal::None) {
        return refusal;
    }
    // This is a view into the receiver's buffer and must be copied before Reset clears it.
    const auto image = receiver_.Image();
    images_[*kind_].assign(image.begin(), image.end());
    versions_[*kind_] = version;
    receiver_.Reset();
    finished_ = true;
    return ModelRefusal::None;
}

void CComponentLoader::Abort() {
    receiver_.Reset();
    kind_.reset();
    finished_ = false;
}

std::span<const uint8_t> CComponentLoader::StoredImage(size_t kind) const {
    return kind < images_.size() ? std::span<const uint8_t>(images_[kind])
                                 : std::span<const uint8_t>();
}

std::optional<std::string> CComponentLoader::StoredVersion(size_t kind) const {
    return kind < versions_.size() ? versions_[kind] : std::nullopt;
}

// The image must be a valid component of the kind the start announced.
ModelRefusal CComponentLoader::ValidateImage(std::string* version) const {
    const auto image = receiver_.Image();
    // The parser works on a copy, so whatever it writes cannot reach the image to be stored.
    std::vector<uint8_t> scratch(image.begin(), image.end());
    CFirmFile reader;
    if (reader.Parse(scratch.data(), scratch.size()) != CFirmFile::kOk ||
        reader.GetType() != static_cast<int32_t>(*kind_)) {
        return ModelRefusal::BadImage;
    }
    *version = VersionText(reader.GetVersion());
    return ModelRefusal::None;
}

}  // namespace krm
