#pragma once

// WOZ images of Apple II disks as Applesauce and the emulators write them: version 1 (a
// record of 6656 bytes a track) or 2 (tracks in blocks of the file), the flux tracks of
// version 2.1, with the header's CRC-32 (or none, or a wrong one) and what INFO says.

#include <cstdint>
#include <vector>

#include "cells.h"

namespace encoders {

struct Woz_Options {
    int Version = 2;          // 1 or 2
    uint8_t Disk_Type = 1;    // 1 a 5.25-inch disk, 2 a 3.5-inch one
    uint8_t Boot_Format = 1;  // 0 unknown, 1 16-sector, 2 13-sector, 3 both
    bool No_Crc = false;      // 0 in its place: not computed
    bool Wrong_Crc = false;
    // Version 2.1: track t's flux (bytes of 125 ns ticks, see Woz_Flux) where it is not
    // empty, in a FLUX chunk; those tracks get no bitstream.
    std::vector<std::vector<uint8_t>> Flux_Tracks{};
};

// Track t of the disk is tracks[t], mapped from quarter tracks 4t - 1 to 4t + 1.
std::vector<uint8_t> Write_Woz(const std::vector<Cells>& tracks, const Woz_Options& options = {});

// Intervals of 125 ns ticks as WOZ keeps them: a byte each, 255 adding itself to the next.
std::vector<uint8_t> Woz_Flux(const std::vector<uint32_t>& intervals);

}  // namespace encoders
