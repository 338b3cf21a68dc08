#pragma once

// Bits to sectors of the Apple II's 16-sector disks (GCR 6-and-2, as DOS 3.3, ProDOS and
// Apple Pascal write them): nibbles latched on their high bit, address fields (D5 AA 96,
// volume, track, sector and checksum in 4-and-4, DE AA) and data fields (D5 AA AD, 342
// nibbles and a checksum through the 6-and-2 table, DE AA). A 13-sector disk's address
// fields (D5 AA B5) are counted, not read. The code and its sources: decode-notes.md
// ("Apple II GCR").

#include <array>
#include <cstdint>

#include "decode/bitstream.h"
#include "decode/track_read.h"

namespace decode {

// Reads the bits into Out, which is cleared first. A sector's address is track, head 0,
// its physical sector and size code 1 (256 bytes); the volume number is kept beside it.
void Decode_Gcr(const Bitstream& bits, Track_Read& out);

// The disk bytes of the 6-and-2 code, by the six-bit value each stands for.
inline constexpr std::array<uint8_t, 64> Gcr_62_Nibbles = {
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3,
    0xD6, 0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7, 0xE9, 0xEA, 0xEB, 0xEC,
    0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// A data field: 86 values of the low two bits (of bytes i, i + 86 and i + 172, each pair
// with its bits swapped), 256 of the high six, then the checksum.
inline constexpr int Gcr_Two_Bit_Values = 86;
inline constexpr int Gcr_Data_Values = 342;

}  // namespace decode
