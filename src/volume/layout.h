#pragma once

// The layout of the volume in the drive: how many blocks it holds and where each lies on
// the medium its image stands for. Everything that walks the whole volume or draws it (the
// raw copy, the health check, the fuller listing) asks here. Found from the volume's shape
// when the image is opened; a volume nobody set one for is the PC floppy.

#include <cstdint>

#include "image/block_orders.h"

namespace volume {

struct Opened_Volume;

enum class Layout_Kind : uint8_t {
    Pc_Floppy,   // 2 sides of 40 tracks of 8 blocks, laid out by the p-System's own mapping
    Apple_Disk,  // tracks of 8 blocks, each block two sectors of 256 bytes in DOS 3.3 order
    Block_File,  // a volume file (logical order): block n at byte 512 n, no tracks to tell
};

struct Volume_Layout {
    Layout_Kind Kind = Layout_Kind::Pc_Floppy;
    int32_t Blocks = image::Floppy_Blocks;  // blocks 0 to Blocks - 1
    // A raw image: its order and its size, so that the blocks a dump cut short lacks are
    // told from sectors that failed.
    bool Raw = false;
    image::Block_Order Order = image::Block_Order::Alternating;
    uint64_t Image_Bytes = 0;
    // The first block after the directory, where the files begin.
    int16_t First_File_Block = 6;
};

// The layout of a volume as it was opened, the kind of its reading's layout: the PC floppy
// for its orders and for the images that record a floppy's sectors, the Apple disk for DOS
// 3.3 order and recorded Apple disks, a volume file for logical order.
Volume_Layout Layout_Of(const Opened_Volume& opened);

// Whether a raw image, cut short, lacks the block (or a part of it).
bool Beyond_Image(const Volume_Layout& layout, int32_t block);

// Where a block lies on the medium, as a report names it.
struct Medium_Place {
    Layout_Kind Kind = Layout_Kind::Pc_Floppy;
    int Cylinder = 0, Head = 0, Sector = 0;  // the PC floppy: the BIOS's address
    int Track = 0, Sectors[2] = {0, 0};      // the Apple disk: the track and its two sectors
    int64_t Offset = 0;                      // a volume file: the block's first byte
};
Medium_Place Place_Of(const Volume_Layout& layout, int32_t block);

}  // namespace volume
