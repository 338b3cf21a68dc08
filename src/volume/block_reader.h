#pragma once

#include <cstdint>

#include "volume/volume.h"

namespace volume {

struct Disk_Address {
    uint16_t Head, Track, Sector;
};

// The volume's block-to-sector mapping: side 0 tracks 0 up to 39, then side 1 tracks 39
// down to 0; within a track the sector rises with the block.
Disk_Address Block_Address(int16_t block);

// One BIOS read of count sectors of one track into segment:offset of the data segment.
// Io_Error := 0 or 1; Disk_Status and Sectors_Read low bytes := what the BIOS reported.
void Read_Sectors(Volume& v, uint16_t drive, uint16_t head, uint16_t track, uint16_t sector,
                  uint16_t count, uint16_t buffer_offset);

// Reads block Current_Block into In_Buffer with up to three tries; a read that still fails
// writes "*** Error  ***  " and the 14-digit status and a line end at the cursor. Then
// In_Index := 1 and Current_Block + 1, whatever the outcome.
void Read_Block(Volume& v);

}  // namespace volume
