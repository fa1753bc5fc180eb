// Host tool run at build time: converts a licence text from UTF-8 with LF line breaks into
// UTF-16LE with a byte-order mark and CRLF line breaks, the form the licence view takes.
// One trailing line break is dropped, so the text ends with its last character.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "resources/tools/WriteWhole.h"

namespace {

// The code point at `at`, advancing it; none for a malformed or overlong sequence.
std::optional<char32_t> DecodeUtf8(const std::string& text, size_t* at) {
    const auto lead = static_cast<uint8_t>(text[*at]);
    size_t length = 1;
    char32_t point = lead;
    if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else if (lead >= 0xE0) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0x80) {
        return std::nullopt;
    }
    if (*at + length > text.size()) {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[*at + i]);
        if ((next & 0xC0u) != 0x80u) {
            return std::nullopt;
        }
        point = (point << 6) | (next & 0x3Fu);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return std::nullopt;
    }
    *at += length;
    return point;
}

void AppendUnit(std::vector<uint8_t>* out, char32_t unit) {
    out->push_back(static_cast<uint8_t>(unit & 0xFFu));
    out->push_back(static_cast<uint8_t>((unit >> 8) & 0xFFu));
}

void AppendUtf16(std::vector<uint8_t>* out, char32_t point) {
    if (point < 0x10000) {
        AppendUnit(out, point);
        return;
    }
    point -= 0x10000;
    AppendUnit(out, 0xD800 + (point >> 10));
    AppendUnit(out, 0xDC00 + (point & 0x3FFu));
}

std::optional<std::vector<uint8_t>> Convert(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    std::vector<uint8_t> out = {0xFF, 0xFE};
    size_t at = 0;
    while (at < text.size()) {
        const std::optional<char32_t> point = DecodeUtf8(text, &at);
        if (!point || *point == U'\r') {
            return std::nullopt;
        }
        if (*point == U'\n') {
            AppendUnit(&out, U'\r');
        }
        AppendUtf16(&out, *point);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INPUT.txt OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    if (!input.good() && !input.eof()) {
        std::perror(argv[1]);
        return 1;
    }
    const std::optional<std::vector<uint8_t>> converted = Convert(text);
    if (!converted) {
        std::fprintf(stderr, "%s: not UTF-8 text with LF line breaks\n", argv[1]);
        return 1;
    }
    return krm::WriteWhole(argv[2], converted->data(), converted->size()) ? 0 : 1;
}
