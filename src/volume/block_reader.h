#pragma once

#include <cstdint>

#include "volume/volume.h"

namespace volume {

struct Disk_Address {
    uint16_t Head, Track, Sector;
};

// The volume's block-to-sector mapping on the PC floppy: side 0 tracks 0 up to 39, then
// side 1 tracks 39 down to 0; within a track the sector rises with the block.
Disk_Address Block_Address(int16_t block);

// The blocks of the drive in Source_Drive: 640 for the PC floppy; for a larger volume, the
// blocks of the larger drive that presents it (at least the volume's).
int32_t Drive_Blocks(const Volume& v);

// One BIOS read of count sectors of one track into segment:offset of the data segment (the
// track's bits 8 and 9 in CL's bits 6 and 7).
// Io_Error := 0 or 1; Disk_Status and Sectors_Read low bytes := what the BIOS reported.
void Read_Sectors(Volume& v, uint16_t drive, uint16_t head, uint16_t track, uint16_t sector,
                  uint16_t count, uint16_t buffer_offset);

// Reads one block into segment:offset of the data segment, from where the drive in
// Source_Drive holds it, with up to three tries and nothing on the screen; a block outside
// the drive is not asked for. Io_Error and Disk_Status as Read_Sectors leaves them.
void Read_Block_To(Volume& v, int16_t block, uint16_t buffer_offset);

// Reads block Current_Block into In_Buffer with up to three tries, from where the drive in
// Source_Drive holds it (Block_Address on the floppy); a block outside the drive is not
// asked for and fails as Sector_Not_Found. A read that still fails
// writes "*** Error  ***  " and the 14-digit status and a line end at the cursor. Then
// In_Index := 1 and Current_Block + 1, whatever the outcome.
void Read_Block(Volume& v);

}  // namespace volume
