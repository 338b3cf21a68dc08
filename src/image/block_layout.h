#pragma once

// Which sectors of a medium hold each of a volume's blocks, and the blocks read so from a
// sector map. The one place that knows the layouts; block-orders-notes.md has the tables.

#include <cstdint>

#include "image/block_orders.h"
#include "image/sector_map.h"

namespace image {

// The sectors of one block: one of 512 bytes, or two of 256 (the first half first).
struct Block_Sectors {
    int Count = 1;
    Sector_Address At[2];
    int Sector_Bytes() const { return Block_Bytes / Count; }
};

// Where the layout puts a block. Blocks the medium lacks give addresses outside its
// geometry (a PC floppy's block 640 is on cylinder -1), which no map answers to.
Block_Sectors Sectors_Of_Block(Block_Layout layout, int32_t block);

// The block of the layout that a sector is part of, and which part of it: 0, or 1 for the
// second half of an Apple block. Block -1 for a sector that no block of the layout holds.
struct Block_Part {
    int32_t Block = -1;
    int Part = 0;
};
Block_Part Block_Of_Sector(Block_Layout layout, const Sector_Address& at);

// The blocks a medium of the geometry holds in its layout, at most Max_Volume_Blocks: 640
// on the PC floppy, 8 a track on an Apple disk.
int32_t Medium_Blocks(const Medium_Geometry& geometry);

// A volume's blocks as one reading of an image gives them.
class Block_Source {
  public:
    virtual ~Block_Source() = default;
    // Block block into 512 bytes at buffer, and the BIOS status; a block the image does
    // not hold is Sector_Not_Found. After a failure the buffer is zero.
    virtual uint8_t Read_Block(int32_t block, uint8_t* buffer) = 0;
};

// The blocks of a sector map in a layout: each block from its sectors, the first that fails
// giving the block its status. The map is not owned.
class Layout_Reading : public Block_Source {
  public:
    Layout_Reading(Sector_Map& map, Block_Layout layout) : Map_(map), Layout_(layout) {}

    uint8_t Read_Block(int32_t block, uint8_t* buffer) override;

  private:
    Sector_Map& Map_;
    Block_Layout Layout_;
};

}  // namespace image
