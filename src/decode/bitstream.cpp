#include "decode/bitstream.h"

namespace decode {

uint64_t Bits_At_Edge(const Bitstream& s, uint64_t bit) {
    if (s.Bit_Count == 0)
        return 0;
    if (s.Circular) {
        bit %= s.Bit_Count;
        if (bit + 64 <= s.Bit_Count)
            return Bits_At(s, bit);
    } else if (bit >= s.Bit_Count) {
        return 0;
    }
    // Near the end: cell by cell, which happens a few times a track.
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) {
        uint64_t at = bit + i;
        if (at >= s.Bit_Count) {
            if (!s.Circular)
                break;
            at %= s.Bit_Count;
        }
        const uint64_t one = (s.Bytes[at / 8] >> (7 - at % 8)) & 1;
        bits |= one << (63 - i);
    }
    return bits;
}

}  // namespace decode
