#pragma once

// Which entry each block of the volume belongs to, the free blocks, and the unused regions
// between the files, as the p-System's filer counts them in its extended listing: every
// block of the file area (from the end of the directory to the end of the volume) that no
// entry claims is free.

#include <cstdint>
#include <vector>

#include "volume/layout.h"
#include "volume/volume.h"

namespace volume {

// Blocks First to Last, both included.
struct Block_Range {
    int16_t First = 0;
    int16_t Last = 0;
    int Count() const { return Last - First + 1; }
};

// What a block is, beside the entry index (1 to 77) of a file.
inline constexpr uint8_t Free_Block = 0;
inline constexpr uint8_t Boot_Block = 0xFE;
inline constexpr uint8_t Directory_Block = 0xFF;

struct Volume_Usage {
    Volume_Layout Layout;
    // For each block: Boot_Block, Directory_Block, Free_Block, or the first entry in
    // directory order that claims it. An entry claims the blocks of its extent that lie in
    // the file area; the rest of a damaged entry's extent is no block's.
    std::vector<uint8_t> Owner;
    std::vector<Block_Range> Unused;
    int Free_Blocks = 0;
};

// The blocks of entry index that lie in the file area of the volume: none when its end
// does not come after its first block.
bool Claimed_Range(const Volume& v, uint16_t index, Block_Range& range);

Volume_Usage Usage_Of(const Volume& v);

}  // namespace volume
