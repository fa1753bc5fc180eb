#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace krm {

// Kinds of firmware component; the value is the kind number.
enum class PackageKind : int { Tipa = 0, Uamc = 1, Fwup = 2, Fqi = 3, Agpf = 4 };

// Makes the bytes of one firmware component, valid by default: tag, version, length
// fields, and for kinds 1 to 3 the check flag set, mask kind 2, a mask, a masked payload and the
// check word that makes the integrity check pass. Options break it on purpose. The payload is
// deterministic filler. A field that does not fit in `size` bytes is left out; kinds 1 to 3 are
// sealed (payload masked, check word set) only when `size` is at least 544 and the check flag set.
//
//   auto bytes = ComponentBuilder(PackageKind::Fwup, 4096).Version("3.12").Build();
class ComponentBuilder {
  public:
    ComponentBuilder(PackageKind kind, uint32_t size);

    // Kinds 0 to 3: up to 4 characters (default "3.13"). Kind 4: two decimal digits, stored as
    // the BCD version byte ("12" gives 0x12; default "13").
    ComponentBuilder& Version(std::string_view text);
    // Replaces the kind's tag with 4 other bytes, for an unrecognised component.
    ComponentBuilder& Tag(std::string_view tag);
    // Seed of the filler; the default depends on the kind only.
    ComponentBuilder& Seed(uint32_t seed);
    // Raw bytes written at `offset` after the fields and before sealing; what lies past the end
    // is dropped.
    ComponentBuilder& Patch(uint32_t offset, std::span<const uint8_t> bytes);
    ComponentBuilder& Patch(uint32_t offset, std::string_view bytes);
    // Raw value of the length field: offset 96 for kinds 1 to 3 (default: size), the payload
    // length at offset 8 for kind 4 (default: size - 12).
    ComponentBuilder& LengthField(uint32_t value);

    // Kinds 1 to 3.
    ComponentBuilder& CheckFlag(uint16_t flag);  // default 1; 0 disables the check
    ComponentBuilder& MaskKind(uint32_t kind);   // default 2; other values make Parse give -5
    ComponentBuilder& Mask(uint32_t word0, uint32_t word1);
    ComponentBuilder& CorruptCheckWord();  // check word off by one bit after sealing: -7
    ComponentBuilder& CorruptMask();       // mask word 0 off by one bit after sealing: -7

    // Kind 0: the 0x01 "QVZ" marker at `offset` (default 256, or 4 when the component is
    // short) and the version record `shift` bytes behind its first byte (default 4; 4 to 7 are
    // found). NoMarker leaves both out.
    ComponentBuilder& TipaMarker(uint32_t offset, uint32_t shift = 4);
    ComponentBuilder& NoMarker();
    ComponentBuilder& TipaRecordTag(std::string_view tag);  // default "MON1"
    ComponentBuilder& TipaFormatChar(uint8_t c);            // default '2'

    // Kind 4.
    ComponentBuilder& AgpfVersionByte(uint8_t bcd);
    ComponentBuilder& AgpfFormat(uint8_t format);  // default 2; other values are not kind 4

    std::vector<uint8_t> Build() const;

  private:
    void BuildHeader(std::vector<uint8_t>& bytes) const;
    void BuildTipa(std::vector<uint8_t>& bytes) const;
    void BuildAgpf(std::vector<uint8_t>& bytes) const;
    void Seal(std::vector<uint8_t>& bytes) const;

    PackageKind kind_;
    uint32_t size_;
    std::string version_;
    std::optional<std::string> tag_;
    uint32_t seed_;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> patches_;
    std::optional<uint32_t> lengthField_;
    uint16_t checkFlag_ = 1;
    uint32_t maskKind_ = 2;
    uint32_t mask0_ = 0x5A3C96E1;
    uint32_t mask1_ = 0x0F1E2D3C;
    bool corruptCheckWord_ = false;
    bool corruptMask_ = false;
    std::optional<uint32_t> markerOffset_;
    uint32_t recordShift_ = 4;
    bool marker_ = true;
    std::string recordTag_ = "MON1";
    uint8_t formatChar_ = '2';
    std::optional<uint8_t> agpfVersion_;
    uint8_t agpfFormat_ = 2;
};

// CRC-16/GENIBUS as the generator computes it, byte-wise from its own table: an implementation
// independent of krm_firmware's, so each checks the other.
uint16_t GeneratorCrc16(std::span<const uint8_t> data);

}  // namespace krm
