#pragma once

// A track's cells being written, the first in the most significant bit of each byte, as
// decode::Bitstream reads them.

#include <cstdint>
#include <vector>

#include "decode/bitstream.h"

namespace encoders {

struct Cells {
    std::vector<uint8_t> Bytes;
    uint32_t Bit_Count = 0;

    // The low Count bits of Bits, the highest first.
    void Put(uint64_t bits, int count);
    bool Get(uint32_t i) const { return (Bytes[i / 8] >> (7 - i % 8)) & 1; }
    void Set(uint32_t i, bool one);
    decode::Bitstream Stream(bool circular = false) const { return {Bytes, Bit_Count, circular}; }
    // The same circular track read from By cells on.
    Cells Rotated(uint32_t by) const;
};

}  // namespace encoders
