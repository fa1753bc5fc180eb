/*
 * Reads one line of a trace: the first character picks the kind, and the rest is read as report
 * bytes or a product identifier, or must be empty. ParseReport and ParseProduct share HexDigit and
 * give the reason when they fail. The kind is set before the rest is checked, so `line` counts
 * only when Parse returns true.
 */
#include "emulator/CTraceLineParser.h"

namespace krm {

bool CTraceLineParser::Parse(std::string_view text, TraceLine* line, std::string* error) {
    if (text.empty()) {
        *error = "empty line";
        return false;
    }
    const char kind = text.front();
    const std::string_view rest = text.substr(1);
    switch (kind) {
        case '>':
            line->kind = TraceLine::Kind::kToDevice;
            return ParseReport(rest, line, error);
        case '<':
            line->kind = TraceLine::Kind::kFromDevice;
            return ParseReport(rest, line, error);
        case '+':
            line->kind = TraceLine::Kind::kOpened;
            return ParseProduct(rest, line, error);
        case '-':
            line->kind = TraceLine::Kind::kLeft;
            if (!rest.empty()) {
                *error = "'-' stands alone";
                return false;
            }
            return true;
        default:
            *error = "starts with neither '>', '<', '+' nor '-'";
            return false;
    }
}

// " hh" once per byte: exactly kTraceReportLength of them.
bool CTraceLineParser::ParseReport(std::string_view hex, TraceLine* line, std::string* error) {
    // The exact length keeps each index below in range.
    if (hex.size() != 3 * kTraceReportLength) {
        *error = "wants " + std::to_string(kTraceReportLength) + " bytes as ' hh', has " +
                 std::to_string(hex.size()) + " characters";
        return false;
    }
    for (size_t i = 0; i < kTraceReportLength; ++i) {
        // Byte 2 takes characters 6 to 8: the space, then the high and low digits.
        const int high = HexDigit(hex[3 * i + 1]);
        const int low = HexDigit(hex[3 * i + 2]);
        if (hex[3 * i] != ' ' || high < 0 || low < 0) {
            *error = "byte " + std::to_string(i) + " is not ' hh'";
            return false;
        }
        // Digits 'a' and '5' give 10 << 4 | 5 = 0xa5. Bytes stored before a bad one stay in
        // `line`.
        line->report[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

// " pppp": the product identifier in four hex digits.
bool CTraceLineParser::ParseProduct(std::string_view hex, TraceLine* line, std::string* error) {
    if (hex.size() != 5 || hex.front() != ' ') {
        *error = "wants ' pppp', a product identifier in four hex digits";
        return false;
    }
    uint16_t product = 0;
    for (const char c : hex.substr(1)) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            *error = "product identifier is not hex";
            return false;
        }
        // "1a2b" builds up as 0x1, 0x1a, 0x1a2, 0x1a2b; the length check allows four digits, so
        // none is shifted out.
        product = static_cast<uint16_t>(product << 4 | digit);
    }
    line->productId = product;
    return true;
}

// Takes both letter cases; -1 lies outside the digit values 0 to 15, so callers test for a
// negative result.
int CTraceLineParser::HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace krm
