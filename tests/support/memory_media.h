#pragma once

// The media that raw images hold, as sector maps in memory: for tests that give a volume
// the states a flux or bitstream reader records, sector by sector.

#include <cstdint>
#include <vector>

#include "image/doubles/memory_sector_map.h"
#include "volume_builder.h"

namespace test_support {

// The PC floppy that a raw image in alternating order holds.
image::Memory_Sector_Map Pc_Floppy_Of(const std::vector<uint8_t>& raw);
// The Apple disk that a DOS 3.3 order image holds, by physical sector.
image::Memory_Sector_Map Apple_Disk_Of(const std::vector<uint8_t>& dos_order);

// A volume of so many blocks, each half of every block naming the block and the half, so
// that a block read whole names where it came from.
builder::Volume_Builder Numbered_Blocks(int blocks);

}  // namespace test_support
