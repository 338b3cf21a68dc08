#pragma once

// What the decoder tests share: sector bytes that tell every sector apart, and reads of
// tracks kept where a test can hold several.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/track_read.h"
#include "image/block_layout.h"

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

// The slot of a track of a DOS 3.3 order image (.do) that holds each physical sector, as
// the image layer places a volume's blocks: block b's two physical sectors (the Apple
// layout) lie at block b's two places in the DOS 3.3 order.
inline std::array<int, 16> Dos33_Slot_Of_Physical() {
    std::array<int, 16> slot{};
    for (int32_t block = 0; block < 8; ++block) {
        const image::Block_Sectors sectors =
            image::Sectors_Of_Block(image::Block_Layout::Apple_16, block);
        const image::Block_Place place = image::Place_In_Image(image::Block_Order::Dos_33, block);
        for (int half = 0; half < 2; ++half)
            slot[static_cast<size_t>(sectors.At[half].Sector)] =
                static_cast<int>(place.Offset[half] / 256);
    }
    return slot;
}

}  // namespace decode_test
