/*
 * Walks a report descriptor item by item and adds up how many bits each report holds, by report
 * type and identifier. Parse reads an item, applies it to one ParseState and moves on by the
 * item's length. Global items change the sizes, count and identifier in force, and main items use
 * them to add fields or to track collections. The first failure stops the walk with an offset and
 * a reason. The longest report of each type gives the lengths in ReportCaps once the final checks
 * pass.
 */
#include "platform/ReportDescriptorParser.h"

#include <array>
#include <cstddef>

namespace krm {
namespace {

// Item types and tags, HID 1.11 sections 6.2.2.2 to 6.2.2.8.
constexpr uint8_t kTypeMain = 0;
constexpr uint8_t kTypeGlobal = 1;
constexpr uint8_t kLongItemPrefix = 0xFE;

constexpr uint8_t kTagInput = 0x8;
constexpr uint8_t kTagOutput = 0x9;
constexpr uint8_t kTagCollection = 0xA;
constexpr uint8_t kTagFeature = 0xB;
constexpr uint8_t kTagEndCollection = 0xC;

constexpr uint8_t kTagReportSize = 0x7;
constexpr uint8_t kTagReportId = 0x8;
constexpr uint8_t kTagReportCount = 0x9;
constexpr uint8_t kTagPush = 0xA;
constexpr uint8_t kTagPop = 0xB;

constexpr size_t kGlobalStackDepth = 16;
constexpr size_t kMaxCollectionDepth = 64;
constexpr size_t kReportIds = 256;

// The Windows parser reports lengths in 16 bits, the identifier byte included.
constexpr uint64_t kMaxReportBits = (0xFFFFull - 1) * 8;

// The values index ParseState::reportBits, and kReportTypeCount sizes it.
enum ReportType : size_t { kInputReport, kOutputReport, kFeatureReport, kReportTypeCount };

struct Item {
    uint8_t type = 0;
    uint8_t tag = 0;
    uint32_t data = 0;
    size_t length = 0;  // bytes the whole item occupies
    bool isLong = false;
};

// The part of the state that Push saves and Pop restores as a whole, the report identifier
// included.
struct GlobalState {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// The bit totals, `numbered` and the first output identifier stay outside GlobalState, so a Pop
// never undoes them.
struct ParseState {
    size_t offset = 0;
    GlobalState global;
    std::array<GlobalState, kGlobalStackDepth> pushed;
    size_t pushedCount = 0;
    size_t collectionDepth = 0;
    std::array<std::array<uint64_t, kReportIds>, kReportTypeCount> reportBits{};
    bool numbered = false;
    bool sawOutput = false;
    uint8_t firstOutputReportId = 0;
};

bool Fail(std::string* error, size_t offset, const std::string& reason) {
    if (error != nullptr) {
        *error = "offset " + std::to_string(offset) + ": " + reason;
    }
    return false;
}

// Takes at most four bytes and goes from the last to the first: 34 12 gives 0x12, then 0x1234. An
// item without data gives 0.
uint32_t LittleEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = bytes.size(); i > 0; --i) {
        value = (value << 8) | bytes[i - 1];
    }
    return value;
}

// Long items (section 6.2.2.3) carry no data we need; only their length matters.
bool ReadLongItem(std::span<const uint8_t> descriptor, size_t offset, Item* item,
                  std::string* error) {
    constexpr size_t kHeader = 3;  // prefix, data size, long item tag
    // The header must be known to fit before its size byte is read; it also keeps the subtraction
    // below from wrapping around.
    if (descriptor.size() - offset < kHeader) {
        return Fail(error, offset, "long item header truncated");
    }
    const size_t dataSize = descriptor[offset + 1];
    if (descriptor.size() - offset - kHeader < dataSize) {
        return Fail(error, offset, "long item data truncated");
    }
    item->isLong = true;
    item->length = kHeader + dataSize;
    return true;
}

// Needs `offset` inside the descriptor, which Parse's loop ensures. The prefix byte holds the size
// code in bits 0-1, the type in bits 2-3 and the tag in bits 4-7: 0x95 is size 1, type 1 (global)
// and tag 9, a Report Count with one data byte.
bool ReadItem(std::span<const uint8_t> descriptor, size_t offset, Item* item, std::string* error) {
    const uint8_t prefix = descriptor[offset];
    if (prefix == kLongItemPrefix) {
        return ReadLongItem(descriptor, offset, item, error);
    }
    const size_t sizeCode = prefix & 0x3u;
    // Size code 3 means four data bytes; codes 0 to 2 are the byte count itself.
    const size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
    if (descriptor.size() - offset - 1 < dataSize) {
        return Fail(error, offset, "item data truncated");
    }
    item->type = static_cast<uint8_t>((prefix >> 2) & 0x3u);
    item->tag = static_cast<uint8_t>(prefix >> 4);
    item->data = LittleEndian(descriptor.subspan(offset + 1, dataSize));
    item->length = 1 + dataSize;
    return true;
}

// Adds reportSize * reportCount bits to the current report of this type. Several fields under one
// identifier add up, so 8 fields of 1 bit and then 3 of 8 bits make 32 bits.
bool AddField(ParseState* state, ReportType type, std::string* error) {
    // Both factors are 32-bit values from the descriptor; the product always fits in 64 bits once
    // one is widened first.
    const uint64_t fieldBits =
        static_cast<uint64_t>(state->global.reportSize) * state->global.reportCount;
    uint64_t& reportBits = state->reportBits[type][state->global.reportId];
    // Compared by subtraction so that a huge field cannot overflow the sum. The stored total never
    // exceeds the limit, so the difference cannot wrap.
    if (fieldBits > kMaxReportBits - reportBits) {
        return Fail(error, state->offset, "report longer than 65534 bytes");
    }
    reportBits += fieldBits;
    // A flag of its own is needed because identifier 0 is a valid first result on a device without
    // numbered reports.
    if (type == kOutputReport && !state->sawOutput) {
        state->sawOutput = true;
        state->firstOutputReportId = state->global.reportId;
    }
    return true;
}

bool ApplyMainItem(ParseState* state, const Item& item, std::string* error) {
    switch (item.tag) {
        case kTagInput:
            return AddField(state, kInputReport, error);
        case kTagOutput:
            return AddField(state, kOutputReport, error);
        case kTagFeature:
            return AddField(state, kFeatureReport, error);
        case kTagCollection:
            if (state->collectionDepth == kMaxCollectionDepth) {
                return Fail(error, state->offset, "collections nested too deeply");
            }
            ++state->collectionDepth;
            return true;
        case kTagEndCollection:
            if (state->collectionDepth == 0) {
                return Fail(error, state->offset, "End Collection without an open collection");
            }
            --state->collectionDepth;
            return true;
        default:
            // Reserved tags, such as the zero padding some devices ship after the last item:
            // skipped, as the Linux HID core skips them.
            return true;
    }
}

// Report ID 0 is reserved and identifiers are one byte (section 6.2.2.7).
bool SetReportId(ParseState* state, uint32_t reportId, std::string* error) {
    if (reportId == 0 || reportId >= kReportIds) {
        return Fail(error, state->offset, "Report ID out of range 1..255");
    }
    state->global.reportId = static_cast<uint8_t>(reportId);
    state->numbered = true;
    return true;
}

bool Push(ParseState* state, std::string* error) {
    if (state->pushedCount == kGlobalStackDepth) {
        return Fail(error, state->offset, "Push beyond the global item stack");
    }
    // Copies the state and leaves the current one in force, so items after a Push build on the
    // same values.
    state->pushed[state->pushedCount++] = state->global;
    return true;
}

bool Pop(ParseState* state, std::string* error) {
    if (state->pushedCount == 0) {
        return Fail(error, state->offset, "Pop without a matching Push");
    }
    // May bring back identifier 0 from before the first Report ID; data fields added after that
    // are caught by CheckFinalState.
    state->global = state->pushed[--state->pushedCount];
    return true;
}

bool ApplyGlobalItem(ParseState* state, const Item& item, std::string* error) {
    switch (item.tag) {
        case kTagReportSize:
            state->global.reportSize = item.data;
            return true;
        case kTagReportCount:
            state->global.reportCount = item.data;
            return true;
        case kTagReportId:
            return SetReportId(state, item.data, error);
        case kTagPush:
            return Push(state, error);
        case kTagPop:
            return Pop(state, error);
        default:
            // Usage page, logical and physical extents, units: they do not change lengths.
            if (item.tag > kTagPop) {
                return Fail(error, state->offset, "reserved global item tag");
            }
            return true;
    }
}

bool ApplyItem(ParseState* state, const Item& item, std::string* error) {
    if (item.isLong) {
        return true;
    }
    switch (item.type) {
        case kTypeMain:
            return ApplyMainItem(state, item, error);
        case kTypeGlobal:
            return ApplyGlobalItem(state, item, error);
        default:
            // Local items (usages, designators, strings) do not change lengths; items of the
            // reserved type are skipped, as the Linux HID core skips them.
            return true;
    }
}

// With numbered reports every report starts with its identifier (section 6.2.2.7), so data
// declared before the first Report ID would belong to the reserved report 0.
bool CheckFinalState(const ParseState& state, std::string* error) {
    if (state.collectionDepth != 0) {
        return Fail(error, state.offset, "descriptor ends inside a collection");
    }
    if (state.numbered) {
        for (const auto& reports : state.reportBits) {
            // Counts bits, not items, so a field of size or count 0 before the first Report ID is
            // accepted.
            if (reports[0] != 0) {
                return Fail(error, state.offset, "data item before the first Report ID");
            }
        }
    }
    return true;
}

// As HidP_GetCaps: the longest report of the type plus its identifier byte, 0 when none.
int ReportByteLength(const std::array<uint64_t, kReportIds>& reportBits) {
    uint64_t longestBits = 0;
    for (const uint64_t bits : reportBits) {
        longestBits = bits > longestBits ? bits : longestBits;
    }
    // Bits round up to whole bytes before the identifier byte is added: 512 bits give 65 and 12
    // bits give 3. At the limit of 65534 bytes the result is 65535.
    return longestBits == 0 ? 0 : static_cast<int>((longestBits + 7) / 8 + 1);
}

ReportCaps CapsOf(const ParseState& state) {
    ReportCaps caps;
    caps.inputLength = ReportByteLength(state.reportBits[kInputReport]);
    caps.outputLength = ReportByteLength(state.reportBits[kOutputReport]);
    caps.featureLength = ReportByteLength(state.reportBits[kFeatureReport]);
    caps.firstOutputReportId = state.firstOutputReportId;
    caps.numbered = state.numbered;
    return caps;
}

}  // namespace

bool ReportDescriptorParser::Parse(std::span<const uint8_t> descriptor, ReportCaps* caps,
                                   std::string* error) {
    if (descriptor.empty()) {
        return Fail(error, 0, "empty descriptor");
    }
    ParseState state;
    while (state.offset < descriptor.size()) {
        Item item;
        if (!ReadItem(descriptor, state.offset, &item, error) || !ApplyItem(&state, item, error)) {
            return false;
        }
        // Advanced only after the item is applied, so errors name the start of the offending item.
        // The length is at least 1, so the loop always ends.
        state.offset += item.length;
    }
    if (!CheckFinalState(state, error)) {
        return false;
    }
    // Written only on success; a failed parse leaves the caller's caps untouched.
    if (caps != nullptr) {
        *caps = CapsOf(state);
    }
    return true;
}

}  // namespace krm
