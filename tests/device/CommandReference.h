/*
 * Turns a text table of command codes into structured expectations that tests can compare with
 * what the production code sends and stores. A lookup by code finds the row and interprets it: the
 * notes are read first, then the numeric cells, then the payload and result texts, which are split
 * into parts and parsed as byte ranges. Payload or result text that fits no known form is
 * collected in a problem string instead of stopping the work, so a test should check that it is
 * empty before relying on the other fields. Nothing is cached; each lookup parses its row again.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace krm::test {

// The command set as a reference, one row per code in the notation B[n] (block byte n), R[k]
// (answer payload byte k). Tests interpret it on their own, so a slip in the production table
// shows up as a disagreement.
struct ReferenceRow {
    // Rows are found by this value, not by position, and the first hit wins, so a code must appear
    // once.
    int code;
    // Any text other than "-" is converted as a decimal number.
    const char* kind;     // "0" write, "2" read, "-" no common request
    const char* opcode;   // "0x...." or "-"
    const char* value;    // "B[0]" or "0"
    const char* payload;  // block bytes sent, in order, or "-"
    // A decimal count, or exactly "n + 6" where the length depends on the block.
    const char* answer;   // expected answer payload length
    const char* results;  // what the block (or the caller's buffer) receives, or "-"
    // Only time-outs, "target 0", "transfer", "no request" and "pass-through" are acted on. Other
    // text, such as the message sizes, is for the reader.
    const char* notes;
};

// clang-format off
inline const ReferenceRow kReference[] = {
    {0, "2", "0x0000", "B[0]", "B[1..3]", "3", "R[0..2] -> B[4..6]", ""},
    {1, "0", "0x0001", "B[0]", "-", "0", "-", ""},
    {2, "2", "0x0001", "0", "-", "0", "value -> B[0]", ""},
    {3, "0", "0x0002", "B[0]", "-", "0", "-", ""},
    {4, "2", "0x0002", "0", "-", "0", "value -> B[0]", ""},
    {5, "0", "0x0018", "0", "B[0..3]", "0", "-", ""},
    {6, "2", "0x0018", "0", "-", "4", "R[0..3] -> B[0..3]", ""},
    {7, "0", "0x0003", "B[0]", "-", "0", "-", ""},
    {8, "0", "0x0019", "0", "-", "0", "-", ""},
    {9, "0", "0x0004", "B[0]", "-", "0", "-", "time-out 60,000 ms"},
    {10, "2", "0x0005", "0", "-", "76", "R[0..39] -> B[0..39]; R[40..43] -> B[41..44]; R[44..59] -> B[46..61]; R[60..75] -> B[63..78]; 0 -> B[40]; 0 -> B[45]; 0 -> B[62]; 0 -> B[79]", ""},
    {11, "2", "0x0006", "B[0]", "-", "16", "R[0..15] -> B[4..19]; 0 -> B[20]", ""},
    {12, "2", "0x0007", "0", "-", "8", "R[0..7] -> B[0..7]", ""},
    {13, "2", "0x0008", "0", "-", "1", "R[0] -> B[0]", ""},
    {14, "2", "0x0009", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {15, "0", "0x000A", "B[0]", "-", "0", "-", ""},
    {16, "2", "0x000A", "0", "-", "0", "value -> B[0]", ""},
    {17, "0", "0x000B", "B[0]", "B[1..2]", "0", "-", ""},
    {18, "2", "0x000B", "B[0]", "B[1]", "2", "R[0..1] -> B[1..2]", ""},
    {19, "0", "0x000C", "B[0]", "B[1]", "0", "-", ""},
    {20, "0", "0x000D", "B[0]", "-", "0", "-", ""},
    {21, "2", "0x000D", "0", "-", "0", "value -> B[0]", ""},
    {22, "0", "0x000E", "B[0]", "B[1]", "0", "-", ""},
    {23, "0", "0x000F", "0", "B[0]", "0", "-", ""},
    {24, "2", "0x000F", "0", "-", "1", "R[0] -> B[0]", ""},
    {25, "0", "0x0010", "B[0]", "-", "0", "-", ""},
    {26, "2", "0x0010", "0", "-", "0", "value -> B[0]", ""},
    {27, "0", "0x0011", "B[0]", "-", "0", "-", ""},
    {28, "2", "0x0011", "0", "-", "0", "value -> B[0]", ""},
    {29, "0", "0x0012", "B[0]", "-", "0", "-", ""},
    {30, "2", "0x0012", "0", "-", "0", "value -> B[0]", ""},
    {31, "0", "0x0013", "B[0]", "B[1]", "0", "-", ""},
    {32, "2", "0x0013", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {33, "0", "0x0014", "B[0]", "-", "0", "-", ""},
    {34, "2", "0x0014", "0", "-", "0", "value -> B[0]", ""},
    {35, "0", "0x0015", "B[0]", "-", "0", "-", ""},
    {36, "2", "0x0015", "0", "-", "0", "value -> B[0]", ""},
    {37, "0", "0x0016", "B[0]", "-", "0", "-", "text callback"},
    {38, "2", "0x0016", "0", "-", "0", "value -> B[0]", ""},
    {39, "0", "0x0017", "B[0]", "B[2..3]", "0", "-", ""},
    {40, "2", "0x0017", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {41, "0", "0x001A", "B[0]", "-", "0", "-", ""},
    {42, "2", "0x001A", "0", "-", "0", "value -> B[0]", ""},
    {43, "0", "0x001B", "B[0]", "B[1..181]", "0", "-", "message of 189 bytes"},
    {44, "2", "0x001B", "B[0]", "-", "181", "R[0..180] -> B[1..181]", ""},
    {45, "0", "0x001C", "0", "B[0..19]", "0", "-", ""},
    {46, "2", "0x001C", "0", "-", "20", "R[0..19] -> B[0..19]; 0 -> B[20]", ""},
    {47, "0", "0x001D", "0", "B[0..1]", "0", "-", ""},
    {48, "2", "0x001D", "0", "-", "2", "R[0..1] -> B[0..1]", ""},
    {49, "0", "0x0100", "0", "-", "0", "-", ""},
    {50, "0", "0x0101", "B[0]", "-", "0", "-", ""},
    {51, "2", "0x0101", "0", "-", "0", "value -> B[0]", ""},
    {52, "0", "0x0102", "B[0]", "B[2..3]", "0", "-", ""},
    {53, "2", "0x0102", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {54, "0", "0x0103", "B[0]", "B[2..3]", "0", "-", ""},
    {55, "2", "0x0103", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {56, "0", "0x0104", "B[0]", "B[1]", "0", "-", ""},
    {57, "2", "0x0104", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {58, "0", "0x0105", "B[0]", "B[2..3]", "0", "-", ""},
    {59, "2", "0x0105", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {60, "0", "0x0106", "B[0]", "B[1..2], B[4..19]", "0", "-", ""},
    {61, "2", "0x0106", "B[0]", "B[1]", "18", "R[0..1] -> B[1..2]; R[2..17] -> B[4..19]", ""},
    {62, "0", "0x0107", "B[0]", "B[1]", "0", "-", ""},
    {63, "2", "0x0107", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {64, "0", "0x0108", "B[0]", "B[1]", "0", "-", ""},
    {65, "2", "0x0108", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {66, "0", "0x0109", "B[0]", "B[1]", "0", "-", ""},
    {67, "2", "0x0109", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {68, "0", "0x010A", "B[0]", "-", "0", "-", ""},
    {69, "2", "0x010A", "0", "-", "0", "value -> B[0]", ""},
    {70, "0", "0x0113", "B[0]", "B[1..2], B[4..19]", "0", "-", ""},
    {71, "2", "0x0113", "B[0]", "B[1]", "18", "R[0..1] -> B[1..2]; R[2..17] -> B[4..19]", ""},
    {72, "0", "0x010B", "B[0]", "-", "0", "-", ""},
    {73, "2", "0x010B", "0", "-", "0", "value -> B[0]", ""},
    {74, "0", "0x010C", "0", "B[0..1]", "0", "-", ""},
    {75, "2", "0x010C", "0", "-", "2", "R[0..1] -> B[0..1]", ""},
    {76, "0", "0x010D", "B[0]", "-", "0", "-", ""},
    {77, "2", "0x010D", "0", "-", "0", "value -> B[0]", ""},
    {78, "0", "0x010E", "B[0]", "-", "0", "-", ""},
    {79, "2", "0x010E", "0", "-", "0", "value -> B[0]", ""},
    {80, "0", "0x010F", "B[0]", "-", "0", "-", ""},
    {81, "2", "0x010F", "0", "-", "0", "value -> B[0]", ""},
    {82, "0", "0x0110", "B[0]", "-", "0", "-", ""},
    {83, "2", "0x0110", "0", "-", "0", "value -> B[0]", ""},
    {84, "0", "0x0111", "B[0]", "-", "0", "-", ""},
    {85, "2", "0x0111", "0", "-", "0", "value -> B[0]", ""},
    {86, "0", "0x0112", "B[0]", "-", "0", "-", ""},
    {87, "2", "0x0112", "0", "-", "0", "value -> B[0]", ""},
    {88, "0", "0x0114", "B[0]", "-", "0", "-", "target 0"},
    {89, "2", "0x0114", "0", "-", "0", "value -> B[0]", ""},
    {90, "0", "0x0115", "B[0]", "-", "0", "-", "target 0"},
    {91, "2", "0x0115", "0", "-", "0", "value -> B[0]", ""},
    {92, "0", "0x0116", "B[0]", "-", "0", "-", "target 0"},
    {93, "2", "0x0116", "0", "-", "0", "value -> B[0]", ""},
    {94, "0", "0x0117", "B[0]", "-", "0", "-", "target 0"},
    {95, "2", "0x0117", "0", "-", "0", "value -> B[0]", ""},
    {96, "0", "0x0118", "B[0]", "B[1]", "0", "-", "target 0"},
    {97, "2", "0x0118", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {98, "0", "0x0119", "B[0]", "B[1..181]", "0", "-", "message of 189 bytes"},
    {99, "2", "0x0119", "B[0]", "-", "181", "R[0..180] -> B[1..181]", ""},
    {100, "0", "0x011A", "B[0]", "B[1]", "0", "-", ""},
    {101, "2", "0x011A", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {102, "2", "0x0200", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {103, "2", "0x0201", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {104, "2", "0x0202", "0", "-", "0", "value -> B[0]", ""},
    {105, "2", "0x0203", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {106, "2", "0x0204", "B[0]", "-", "1024", "R[0..1023] -> buffer at the address in B[4..7]", ""},
    {107, "2", "0x0205", "B[0]", "-", "1024", "R[0..1023] -> buffer at the address in B[4..7]", ""},
    {108, "2", "0x0206", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {109, "2", "0x0207", "0", "-", "5", "R[0..4] -> B[0..4]", "target 0"},
    {110, "2", "0x0300", "0", "-", "4", "R[0..3] -> B[0..3]", ""},
    {111, "2", "0x0301", "0", "B[0..3]", "180", "R[4..179] -> B[4..179]; 0 -> B[180]", ""},
    {112, "0", "0x0303", "B[0]", "B[1]", "0", "-", ""},
    {113, "2", "0x0303", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {114, "0", "0x0302", "0", "-", "0", "-", "time-out 60,000 ms"},
    {115, "0", "0x0400", "B[0]", "-", "0", "-", ""},
    {116, "2", "0x0401", "0", "-", "1", "R[0] -> B[0]", ""},
    {117, "2", "0x0402", "0", "-", "59", "value -> B[0]; R[0] -> B[1]; R[1..58] -> buffer at the address in B[4..7]", ""},
    {118, "2", "0x0700", "0", "-", "160", "R[0..105] -> B[0..105]; R[106..113] -> B[108..115]", ""},
    {119, "0", "0x0701", "B[0]", "-", "0", "-", "time-out 60,000 ms"},
    {120, "0", "0x0800", "B[0]", "B[4..9], then n bytes from the buffer at the address in B[12..15]", "0", "-", "n = B[8..9]; length n + 6; message n + 14 bytes; time-out 120,000 ms"},
    {121, "2", "0x0800", "B[0]", "B[4..9]", "n + 6", "R[6..n+5] -> buffer at the address in B[12..15]", "n = B[8..9]; time-out 30,000 ms"},
    {122, "0", "0x0801", "B[0]", "B[1..2]", "0", "-", ""},
    {123, "2", "0x0801", "B[0]", "B[1]", "2", "R[1] -> B[2]", ""},
    {124, "0", "0x0802", "B[0]", "B[4..9], then n bytes from the buffer at the address in B[12..15]", "0", "-", "n = B[8..9]; length n + 6; message n + 14 bytes; time-out 120,000 ms"},
    {125, "2", "0x0802", "B[0]", "B[4..9]", "n + 6", "R[6..n+5] -> buffer at the address in B[12..15]", "n = B[8..9]; time-out 30,000 ms"},
    {126, "0", "0x0803", "B[0]", "B[1..2]", "0", "-", ""},
    {127, "2", "0x0803", "B[0]", "B[1]", "2", "R[1] -> B[2]", ""},
    {128, "0", "0x0804", "B[0]", "B[4..7]", "0", "-", ""},
    {129, "0", "0x0805", "B[0]", "B[1..2], B[4..5]", "0", "-", ""},
    {130, "-", "-", "-", "-", "-", "-", "no request"},
    {131, "0", "0x0807", "0", "B[0..15]", "0", "-", ""},
    {132, "0", "0x0808", "B[0]", "B[2..3]", "0", "-", ""},
    {133, "2", "0x0808", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {134, "0", "0x0809", "B[0]", "B[2..3]", "0", "-", ""},
    {135, "2", "0x0809", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {136, "0", "0x080A", "0", "B[0]", "0", "-", ""},
    {137, "2", "0x080A", "0", "-", "1", "R[0] -> B[0]", ""},
    {138, "-", "-", "-", "-", "-", "-", "transfer"},
    {139, "0", "0x0A00", "0", "-", "0", "-", ""},
    {140, "0", "0x0A01", "B[0]", "B[1..16]", "0", "-", ""},
    {141, "2", "0x0A01", "B[0]", "-", "16", "R[0..15] -> B[1..16]; 0 -> B[17]", ""},
    {142, "0", "0x0A02", "0", "B[0..3]", "0", "-", ""},
    {143, "2", "0x0A02", "0", "-", "4", "R[0..3] -> B[0..3]", ""},
    {144, "0", "0x0A03", "B[0]", "B[1..3]", "0", "-", ""},
    {145, "2", "0x0A03", "B[0]", "B[1]", "3", "R[1..2] -> B[2..3]", ""},
    {146, "0", "0x0A04", "B[0]", "B[2..3]", "0", "-", ""},
    {147, "2", "0x0A04", "B[0]", "-", "2", "R[0..1] -> B[2..3]", ""},
    {148, "2", "0x0A05", "0", "-", "16", "R[0..9] -> B[0..9]; R[10..15] -> B[11..16]", ""},
    {149, "0", "0x0B00", "0", "B[0..1]", "0", "-", ""},
    {150, "0", "0x0B01", "B[0]", "B[1..3]", "0", "-", ""},
    {151, "0", "0x0B02", "B[0]", "B[1..2], B[4..7]", "0", "-", ""},
    {152, "0", "0x0B03", "B[0]", "B[1..3]", "0", "-", ""},
    {153, "2", "0x0B03", "B[0]", "B[1]", "3", "R[1..2] -> B[2..3]", ""},
    {154, "0", "0x0B04", "B[0]", "-", "1", "R[0] -> B[1]", "time-out 20,000 ms"},
    {155, "0", "0x0B05", "B[0]", "-", "1", "R[0] -> B[1]", "time-out 20,000 ms"},
    {156, "0", "0x0B06", "B[0]", "-", "0", "-", ""},
    {157, "2", "0x0B06", "0", "-", "0", "value -> B[1]", ""},
    {158, "2", "0x0B07", "0", "-", "0", "value -> B[0]", ""},
    {159, "0", "0x0D00", "B[0]", "B[1]", "0", "-", ""},
    {160, "2", "0x0D00", "B[0]", "-", "1", "R[0] -> B[1]", ""},
    {161, "-", "-", "-", "-", "-", "-", "transfer"},
    {162, "-", "-", "-", "-", "-", "-", "transfer"},
    {163, "-", "-", "-", "-", "-", "-", "transfer"},
    {164, "-", "-", "-", "-", "-", "-", "transfer"},
    {165, "-", "-", "-", "-", "-", "-", "transfer"},
    {166, "-", "-", "-", "-", "-", "-", "pass-through; time-out 60,000 ms"},
};
// clang-format on

// One reference row, interpreted.
struct ExpectedCommand {
    // Stays -1 only in an object that Interpret has not filled.
    int code = -1;
    // When this or one of the next two flags is set, the row has "-" in its cells and the request
    // fields below keep their defaults.
    bool transfer = false;
    bool noRequest = false;
    bool passThrough = false;
    // The default 0 is also the code for a write, so look at the three flags above before reading
    // it.
    uint8_t kind = 0;
    uint16_t opcode = 0;
    // False means that the request carries 0 as its value.
    bool valueFromBlock = false;
    bool targetZero = false;
    std::vector<size_t> payload;   // block positions, in send order
    bool sendsCallerData = false;  // n bytes from the caller's buffer follow the payload
    bool answerCountsN = false;    // answer length n + 6, R[6..n+5] to the caller's buffer
    // Remains 0 when answerCountsN is set; the length is then n + 6.
    size_t answerLength = 0;
    // The R index need not start at 0: code 111 stores from R[4] on, so its first pair is (4, 4).
    std::vector<std::pair<size_t, size_t>> toBlock;  // (R index, B index)
    // The position in this list is the offset in the caller's buffer. For code 117 entry 0 is 1,
    // because R[0] goes to the block.
    std::vector<size_t> toBuffer;                    // R index of each caller buffer byte
    // Block position that receives the answer's value, or -1 when the value is not stored. Code
    // 157 puts it at 1, not 0.
    int valueTo = -1;
    // Block positions that must be set to 0 although no answer byte goes there, for instance 40,
    // 45, 62 and 79 for code 10.
    std::vector<size_t> zeros;
    // Holds for rows whose notes name no time-out.
    int timeoutMs = 5000;
    std::string problem;  // what could not be interpreted, empty when all could
};

namespace reference_detail {

// Returns at least one part: text without the separator comes back whole, and empty text gives one
// empty part. Range relies on this when it takes the first and last part. The separator must not
// be empty, or the search would stay at the same place.
inline std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        // Moves past the whole separator, so the next part starts clean even when the separator
        // has several characters.
        start = at + separator.size();
    }
    // What follows the last separator, or the whole text if there was none.
    parts.push_back(text.substr(start));
    return parts;
}

// Accepts digits only, so Range can refuse text before std::stoul would throw on it. "n+5" fails
// here, which is why ReadResult compares "R[6..n+5]" as plain text.
inline bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// "X[a]" or "X[a..b]" with the given letter: the inclusive range.
inline std::optional<std::pair<size_t, size_t>> Range(const std::string& text, char letter) {
    // Four characters is the shortest form, as in "B[0]". This check also keeps the indexing and
    // the subtraction below within the text.
    if (text.size() < 4 || text[0] != letter || text[1] != '[' || text.back() != ']') {
        return std::nullopt;
    }
    // Drops the letter and both brackets: "B[4..19]" has 8 characters, so 5 are taken from
    // position 2, giving "4..19" and then the bounds 4 and 19.
    const std::vector<std::string> bounds = Split(text.substr(2, text.size() - 3), "..");
    // With a single number, front and back are the same part, so "B[0]" becomes the range 0 to 0.
    if (bounds.size() > 2 || !IsNumber(bounds.front()) || !IsNumber(bounds.back())) {
        return std::nullopt;
    }
    // The lower bound must be written first; the order is not checked here.
    return std::make_pair(std::stoul(bounds.front()), std::stoul(bounds.back()));
}

// Code 120 shows both forms: "B[4..9]" becomes the positions 4 to 9, and the phrase about n bytes
// only sets sendsCallerData, as n is known only once a block exists.
inline void ReadPayload(const std::string& text, ExpectedCommand& command) {
    std::string rest = text;
    // Must match the wording in the table to the letter. Any other wording would stay in the text
    // and end up in problem.
    const std::string callerData = ", then n bytes from the buffer at the address in B[12..15]";
    if (const size_t at = rest.find(callerData); at != std::string::npos) {
        command.sendsCallerData = true;
        // Cut off before splitting, because the phrase itself begins with the ", " that separates
        // parts.
        rest.erase(at);
    }
    // Tested after the cut, and means that no block bytes are sent.
    if (rest == "-") {
        return;
    }
    // Code 60 has "B[1..2], B[4..19]", which gives 1, 2, 4, 5 and so on up to 19: 18 positions in
    // send order, without 3.
    for (const std::string& part : Split(rest, ", ")) {
        const auto range = Range(part, 'B');
        if (!range) {
            // Goes on with the next part, so one pass reports every part that cannot be read.
            command.problem += "payload '" + part + "' ";
            continue;
        }
        for (size_t i = range->first; i <= range->second; ++i) {
            command.payload.push_back(i);
        }
    }
}

// Sorts one "from -> to" part into the list or field it belongs to. Both sides are tried as ranges
// first; the words and fixed phrases fail that and are recognised by comparison further down.
inline void ReadResult(const std::string& part, ExpectedCommand& command) {
    const std::vector<std::string> sides = Split(part, " -> ");
    // A part needs exactly one arrow. Without this test sides[1] might not exist.
    if (sides.size() != 2) {
        command.problem += "result '" + part + "' ";
        return;
    }
    const std::string& from = sides[0];
    const std::string& to = sides[1];
    const auto source = Range(from, 'R');
    const auto destination = Range(to, 'B');
    if (source && destination) {
        // Both ranges are inclusive, so equal differences mean equal widths. A mismatch is noted,
        // yet the pairs are still made over the width of the source.
        if (source->second - source->first != destination->second - destination->first) {
            command.problem += "widths '" + part + "' ";
        }
        for (size_t i = 0; i <= source->second - source->first; ++i) {
            // "R[0..2] -> B[4..6]" gives the pairs (0, 4), (1, 5) and (2, 6).
            command.toBlock.emplace_back(source->first + i, destination->first + i);
        }
    } else if (source && to == "buffer at the address in B[4..7]") {
        // "R[1..58]" of code 117 adds 58 entries, 1 to 58; the buffer's address in the block is
        // not kept here.
        for (size_t r = source->first; r <= source->second; ++r) {
            command.toBuffer.push_back(r);
        }
    } else if (from == "R[6..n+5]" && to == "buffer at the address in B[12..15]") {
        // The upper bound depends on n, so no indexes can be listed; whoever uses the flag must
        // work out R[6] to R[n+5] from the block.
        command.answerCountsN = true;
    } else if (from == "value" && destination && destination->first == destination->second) {
        command.valueTo = static_cast<int>(destination->first);
    } else if (from == "0" && destination && destination->first == destination->second) {
        // Added one position per part, so a row that clears several bytes names each of them
        // separately.
        command.zeros.push_back(destination->first);
    } else {
        // Reached by any part that fits none of the forms above, including a known source with an
        // unknown destination.
        command.problem += "result '" + part + "' ";
    }
}

// Several notes may share one text, separated by "; ", so most are searched for anywhere in it.
inline void ReadNotes(const std::string& notes, ExpectedCommand& command) {
    const std::string timeout = "time-out ";
    if (const size_t at = notes.find(timeout); at != std::string::npos) {
        std::string digits = notes.substr(at + timeout.size());
        // Cuts everything from " ms" on. The unit must follow the number, because erase throws
        // when the search finds nothing.
        digits.erase(digits.find(" ms"));
        // std::stoi stops at a comma, so "120,000" would be read as 120; without commas it becomes
        // 120000.
        std::erase(digits, ',');
        command.timeoutMs = std::stoi(digits);
    }
    command.targetZero = notes.find("target 0") != std::string::npos;
    // Compared as a whole, so this note has to stand alone in its row; the same holds for "no
    // request".
    command.transfer = notes == "transfer";
    command.noRequest = notes == "no request";
    // Searched for, since the row for code 166 gives a time-out after it.
    command.passThrough = notes.find("pass-through") != std::string::npos;
}

}  // namespace reference_detail

inline ExpectedCommand Interpret(const ReferenceRow& row) {
    using namespace reference_detail;
    ExpectedCommand command;
    command.code = row.code;
    // Comes before the early return so that rows without a common request still get their flags
    // and time-out: code 166 leaves with passThrough set and 60000 ms.
    ReadNotes(row.notes, command);
    // The other cells of such rows are "-" as well, and std::stoi would throw on that.
    if (std::string(row.kind) == "-") {
        return command;
    }
    command.kind = static_cast<uint8_t>(std::stoi(row.kind));
    // Base 16 lets std::stoul accept the "0x" prefix: "0x0119" becomes 281.
    command.opcode = static_cast<uint16_t>(std::stoul(row.opcode, nullptr, 16));
    command.valueFromBlock = std::string(row.value) == "B[0]";
    ReadPayload(row.payload, command);
    // Must be told apart first, because std::stoul cannot convert text that starts with "n".
    // ReadResult sets the same flag from the results cell.
    if (std::string(row.answer) == "n + 6") {
        command.answerCountsN = true;
    } else {
        command.answerLength = std::stoul(row.answer);
    }
    // Without this test "-" would reach ReadResult as a part with no arrow and be noted as a
    // problem.
    if (std::string(row.results) != "-") {
        // Code 46 has "R[0..19] -> B[0..19]; 0 -> B[20]": the first part gives 20 pairs, the
        // second one zero position.
        for (const std::string& part : Split(row.results, "; ")) {
            ReadResult(part, command);
        }
    }
    return command;
}

// Returns a fresh object that owns its lists, so a test may keep or change it without touching the
// table.
inline std::optional<ExpectedCommand> ExpectedFor(int code) {
    for (const ReferenceRow& row : kReference) {
        if (row.code == code) {
            return Interpret(row);
        }
    }
    // Means that the code has no row, as with 167. That differs from code 130, which has a row and
    // comes back with noRequest set.
    return std::nullopt;
}

}  // namespace krm::test
