#pragma once

// The media that raw images hold, as sector maps in memory: for tests that give a volume
// the states a flux or bitstream reader records, sector by sector.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/doubles/memory_sector_map.h"
#include "image/open_image.h"
#include "volume_builder.h"

namespace test_support {

// The PC floppy that a raw image in alternating order holds.
image::Memory_Sector_Map Pc_Floppy_Of(const std::vector<uint8_t>& raw);
// The Apple disk that a DOS 3.3 order image holds, by physical sector.
image::Memory_Sector_Map Apple_Disk_Of(const std::vector<uint8_t>& dos_order);

// The sector at `at` now reads as record says, its bytes kept.
void Record_Reading(image::Memory_Sector_Map& disk, const image::Sector_Address& at,
                    const image::Sector_Record& record);

// The medium as an image that records its sectors (told as ImageDisk's), opened from path
// (device: a drive).
image::Opened_Image Recorded_Image(image::Memory_Sector_Map disk, std::string path,
                                   bool device = false);

// A sector of the demo volume's PC floppy and how it was read.
struct Told_Sector {
    image::Sector_Address At;
    image::Sector_State State;
    uint8_t Status;
    uint8_t Seen;
    uint8_t Good_Read;
    bool Deleted;
};
// Those that Demo_Read_Over_Revolutions reads other than on the first revolution: one in
// each state.
std::span<const Told_Sector> Demo_Readings();
// The demo volume's PC floppy as a flux reader records it, read over five revolutions a
// track: every sector on the first but those of Demo_Readings. device: as a drive is.
image::Opened_Image Demo_Read_Over_Revolutions(bool device = false, std::string path = "flux.scp");

// A volume of so many blocks, each half of every block naming the block and the half, so
// that a block read whole names where it came from.
builder::Volume_Builder Numbered_Blocks(int blocks);

}  // namespace test_support
