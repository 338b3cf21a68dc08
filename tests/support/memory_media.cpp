#include "support/memory_media.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "volume_builder.h"

namespace test_support {

namespace {

// The physical sector that each 256-byte slot of a track holds in a DOS 3.3 order image, as
// the Apple disk tools publish it (CiderPress II, a2kit).
constexpr int Dos_Slot_Sector[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

namespace Status = platform::BIOS_Status;
using image::Sector_State;

constexpr Told_Sector Demo_Told[] = {
    {{1, 0, 4}, Sector_State::Conflict, Status::Success, 5, 1, false},                // block 11
    {{2, 0, 5}, Sector_State::Bad, Status::Crc_Error, 5, 0, false},                   // block 20
    {{3, 0, 6}, Sector_State::Recovered, Status::Success, 5, 3, false},               // block 29
    {{7, 0, 5}, Sector_State::Missing, Status::Sector_Not_Found, 2, 0, false},        // block 60
    {{7, 0, 6}, Sector_State::Missing, Status::Address_Mark_Not_Found, 0, 0, false},  // 61
    {{7, 0, 7}, Sector_State::Read, Status::Success, 5, 1, true},                     // block 62
};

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

void Record_Reading(image::Memory_Sector_Map& disk, const image::Sector_Address& at,
                    const image::Sector_Record& record) {
    const std::vector<uint8_t> bytes(disk.Sector(at), disk.Sector(at) + record.Bytes);
    disk.Put(at, record);
    std::copy(bytes.begin(), bytes.end(), disk.Sector(at));
}

std::span<const Told_Sector> Demo_Readings() {
    return Demo_Told;
}

image::Opened_Image Recorded_Image(image::Memory_Sector_Map disk, std::string path, bool device) {
    image::Opened_Image opened;
    opened.Path = std::move(path);
    opened.Recorded_Format = image::Image_Format::Imd;
    opened.Device = device;
    opened.Sectors = std::make_unique<image::Memory_Sector_Map>(std::move(disk));
    return opened;
}

image::Opened_Image Demo_Read_Over_Revolutions(bool device, std::string path) {
    image::Memory_Sector_Map disk = Pc_Floppy_Of(builder::Demo_Volume().Raw_Image());
    image::Sector_Record read;
    read.Reads = 5;
    read.Seen = 5;
    for (int c = 0; c < 40; ++c) {
        for (int h = 0; h < 2; ++h) {
            for (int s = 1; s <= 8; ++s)
                Record_Reading(disk, {c, h, s}, read);
        }
    }
    for (const Told_Sector& t : Demo_Told) {
        image::Sector_Record r = read;
        r.State = t.State;
        r.Status = t.Status;
        r.Seen = t.Seen;
        r.Good_Read = t.Good_Read;
        r.Deleted = t.Deleted;
        Record_Reading(disk, t.At, r);
    }
    return Recorded_Image(std::move(disk), std::move(path), device);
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
