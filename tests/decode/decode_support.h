#pragma once

// What the decoder tests share: sector bytes that tell every sector apart, and reads of
// tracks kept where a test can hold several.

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/track_read.h"

namespace decode_test {

// Bytes of a sector that no other sector of the test has: Seed picks the sector.
inline std::vector<uint8_t> Sector_Bytes(int seed, size_t size = 512) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(seed + 1);
    for (uint8_t& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

// Track reads are large (their bytes are kept in them): tests keep them on the heap.
inline std::unique_ptr<decode::Track_Read[]> Reads(size_t count) {
    return std::make_unique<decode::Track_Read[]>(count);
}

}  // namespace decode_test
