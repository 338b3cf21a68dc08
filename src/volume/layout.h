#pragma once

// The layout of the volume in the drive: how many blocks it holds and how they lie on the
// disk's sides and tracks. Everything that walks the whole volume or draws it (the raw
// copy, the health check, the fuller listing) asks here, so that a volume of another size
// or order needs this one answer and volume::Block_Address to change.

#include <cstdint>

#include "volume/volume.h"

namespace volume {

struct Volume_Layout {
    int16_t Blocks = 0;            // blocks 0 to Blocks - 1
    uint8_t Heads = 0;             // sides of the disk
    uint8_t Tracks = 0;            // tracks of each side
    uint8_t Blocks_Per_Track = 0;  // one block is one sector here
    // The first block after the directory, where the files begin.
    int16_t First_File_Block = 6;
};

Volume_Layout Layout_Of(const Volume& v);

}  // namespace volume
