#pragma once

// A track's cells as a packed bitstream, the form every decoder reads: cell i is bit
// 7 - i % 8 of byte i / 8, the first cell in the most significant bit (as WOZ keeps its
// tracks, and as the PLL writes a revolution). A revolution decoded from flux ends where
// the revolution ends; a track kept as a bitstream (WOZ, HFE) is circular: the cell after
// the last is the first again.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace decode {

struct Bitstream {
    std::span<const uint8_t> Bytes;
    uint32_t Bit_Count = 0;
    bool Circular = false;
};

// The stream with its bit count cut to the bytes it has, as every decoder takes it.
inline Bitstream Checked(Bitstream s) {
    const uint64_t room = uint64_t{s.Bytes.size()} * 8;
    if (s.Bit_Count > room)
        s.Bit_Count = static_cast<uint32_t>(room);
    return s;
}

inline uint64_t Load_Big_Endian_64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    return v;
}

inline void Store_Big_Endian_64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little)
        v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// The bits from Bit on, read round the end of a circular stream and as zeros past the end
// of one that is not: the slow path of Bits_At.
uint64_t Bits_At_Edge(const Bitstream& s, uint64_t bit);

// The bits from Bit on, the first in the most significant bit; the first Window_Bits of
// them are the stream's (all 64 when Bit is a multiple of 8). Bit may lie past the end of a
// circular stream, which goes round again. One load and a shift away from the end.
inline constexpr int Window_Bits = 57;
inline uint64_t Bits_At(const Bitstream& s, uint64_t bit) {
    if (bit + 64 <= s.Bit_Count)
        return Load_Big_Endian_64(s.Bytes.data() + bit / 8) << (bit % 8);
    return Bits_At_Edge(s, bit);
}

}  // namespace decode
