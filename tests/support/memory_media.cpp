#include "support/memory_media.h"

#include <cstring>

#include "volume_builder.h"

namespace test_support {

namespace {

// The physical sector that each 256-byte slot of a track holds in a DOS 3.3 order image, as
// the Apple disk tools publish it (CiderPress II, a2kit).
constexpr int Dos_Slot_Sector[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

}  // namespace

image::Memory_Sector_Map Apple_Disk_Of(const std::vector<uint8_t>& dos_order) {
    image::Medium_Geometry g = image::Apple_525_Medium;
    g.Cylinders = static_cast<int>(dos_order.size() / 4096);
    image::Memory_Sector_Map disk(g);
    for (int track = 0; track < g.Cylinders; ++track) {
        for (int slot = 0; slot < 16; ++slot) {
            std::memcpy(disk.Sector({track, 0, Dos_Slot_Sector[slot]}),
                        dos_order.data() + track * 4096 + slot * 256, 256);
        }
    }
    return disk;
}

image::Memory_Sector_Map Pc_Floppy_Of(const std::vector<uint8_t>& raw) {
    image::Memory_Sector_Map disk(image::Pc_Floppy_Medium);
    for (int c = 0; c < 40; ++c) {
        for (int h = 0; h < 2; ++h) {
            for (int s = 1; s <= 8; ++s) {
                std::memcpy(
                    disk.Sector({c, h, s}),
                    raw.data() + builder::Raw_Offset(c, h, s, builder::Block_Order::Alternating),
                    512);
            }
        }
    }
    return disk;
}

builder::Volume_Builder Numbered_Blocks(int blocks) {
    builder::Volume_Builder v("NUMBERS", blocks);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 512; i += 4) {
            v.Block(b)[i] = static_cast<uint8_t>(b);
            v.Block(b)[i + 1] = static_cast<uint8_t>(b >> 8);
            v.Block(b)[i + 2] = static_cast<uint8_t>(i / 256);
        }
    }
    return v;
}

}  // namespace test_support
