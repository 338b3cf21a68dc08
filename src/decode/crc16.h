#pragma once

// CRC-16-CCITT as the IBM floppy controller computes it: polynomial 0x1021, most
// significant bit first, start 0xFFFF, nothing XORed at the end ("CRC-16/CCITT-FALSE":
// its check value, of "123456789", is 0x29B1). Over a field and the two CRC bytes stored
// after it the result is 0 when the field is sound.

#include <array>
#include <cstdint>
#include <span>

namespace decode {

inline constexpr uint16_t Crc16_Start = 0xFFFF;

inline constexpr std::array<uint16_t, 256> Crc16_Table = [] {
    std::array<uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        uint16_t crc = static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[byte] = crc;
    }
    return table;
}();

constexpr uint16_t Crc16_Byte(uint16_t crc, uint8_t byte) {
    return static_cast<uint16_t>((crc << 8) ^ Crc16_Table[(crc >> 8) ^ byte]);
}

// Four bytes in one step, from four tables: table k holds what a byte followed by k zero
// bytes adds to the CRC; the first two bytes take the CRC so far into them.
inline constexpr std::array<std::array<uint16_t, 256>, 4> Crc16_Tables_4 = [] {
    std::array<std::array<uint16_t, 256>, 4> tables{};
    tables[0] = Crc16_Table;
    for (int k = 1; k < 4; ++k)
        for (int byte = 0; byte < 256; ++byte)
            tables[k][byte] = Crc16_Byte(tables[k - 1][byte], 0);
    return tables;
}();

constexpr uint16_t Crc16_4(uint16_t crc, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<uint16_t>(Crc16_Tables_4[3][b0 ^ (crc >> 8)] ^
                                 Crc16_Tables_4[2][b1 ^ (crc & 0xFF)] ^ Crc16_Tables_4[1][b2] ^
                                 Crc16_Tables_4[0][b3]);
}

constexpr uint16_t Crc16(uint16_t crc, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes)
        crc = Crc16_Byte(crc, b);
    return crc;
}

}  // namespace decode
