#pragma once

// Where a p-System volume's blocks lie: in a raw image of each block order, and on the
// drive the emulated BIOS presents. The one place that knows it, with the layouts
// (block_layout.h); block-orders-notes.md has the tables and why they are so.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/sector_map.h"
#include "platform/disk/disk_source.h"

namespace image {

using platform::Drive_Geometry;

enum class Block_Order : uint8_t {
    Alternating,  // a PC floppy cylinder by cylinder, side 0 then side 1 (a dd of the floppy)
    Sequential,   // a PC floppy, all of side 0, then all of side 1
    Logical,      // block n at byte 512 n: volume files, ProDOS order, a PC floppy out and back
    Dos_33,       // an Apple 5.25" disk of 16 sectors of 256 bytes a track, in DOS 3.3 order
};

inline constexpr Block_Order Block_Orders[] = {Block_Order::Alternating, Block_Order::Sequential,
                                               Block_Order::Logical, Block_Order::Dos_33};

// One name of a block order: the table from which the command line, the messages, the help,
// the manual page and the completion take the orders. The first name of each order is the
// one it is shown by; the others are names of it that users know ("out-and-back" and
// "prodos" are names of the logical order).
struct Order_Name_Row {
    std::string_view Name;
    Block_Order Order;
    // What an image of the order holds, in a word or two ("PC floppies"); empty for another
    // name of an order.
    std::string_view Medium;
    // How an image of the order lays out the blocks, in a phrase for the help and the manual
    // page.
    std::string_view Layout;
};
std::span<const Order_Name_Row> Order_Name_Rows();

// The name the command line and the messages use ("dos33"), and every name the command line
// takes for an order.
std::string_view Order_Name(Block_Order order);
std::optional<Block_Order> Parse_Block_Order(std::string_view name);
// "alternating, sequential, logical (also called out-and-back or prodos), dos33": for errors.
std::string Order_Names_Text();
// "alternating, sequential (PC floppies), logical (volume files; also out-and-back, prodos),
// dos33 (Apple disks in DOS 3.3 order)": the orders with what they hold, for the help.
std::string Order_Media_Text();

// The order that an image file's name gives by its ending, as emulators and archives name
// them: .img the PC floppy as dd dumps it (alternating), .po and .vol a volume's blocks
// (logical), .do and .dsk an Apple disk in DOS 3.3 order; none for another ending.
std::optional<Block_Order> Order_Of_Image_Name(std::string_view path);
// Those endings and their orders, for help and messages: ".img (alternating), ...".
std::string Image_Names_Text();
// The endings of one order: ".po, .vol"; empty for an order that none names.
std::string Image_Endings_Of(Block_Order order);

inline constexpr int Block_Bytes = 512;
// The most blocks a p-System directory can count (its block count is a signed word).
inline constexpr int32_t Max_Volume_Blocks = 32767;
// The blocks of the PC floppy: 2 sides of 40 tracks of 8 sectors of 512 bytes.
inline constexpr int32_t Floppy_Blocks = 640;

// A place on a drive: head, track (cylinder) and sector (from 1).
struct Drive_Address {
    int Head = 0, Track = 0, Sector = 1;
};

// On the PC floppy (platform::Floppy_Geometry) the p-System lays block b < 320 on head 0,
// track b div 8, and the rest on head 1 from track 39 down: the Pc_Floppy layout.
// The drive that presents a volume larger than the floppy: 4 heads of 8 sectors, as many
// cylinders as the blocks need (1024 for the largest volume), block b at cylinder b div 32.
Drive_Geometry Large_Geometry(int32_t blocks);
// The drive for a volume of this many blocks: the floppy up to 640, a large drive above.
Drive_Geometry Geometry_For(int32_t blocks);

// Where block lies on a drive of this geometry, and the block at an address (-1 when none).
// On the floppy, blocks outside 0 to 639 give addresses off the disk, not checked.
Drive_Address Place_On_Drive(const Drive_Geometry& geometry, int32_t block);
int32_t Block_On_Drive(const Drive_Geometry& geometry, int cylinder, int head, int sector);

// A raw image in an order is a medium's sectors one after the other: the PC floppy's by
// cylinder and head (alternating) or by head and cylinder (sequential), an Apple disk's
// track by track in DOS 3.3's numbering of the sectors (dos33), or blocks alone (logical).
// The layout of the medium the order stands for, and where a sector of it lies in the image
// (-1 for an address the order has no place for).
constexpr Block_Layout Layout_Of(Block_Order order);
int64_t Offset_In_Image(Block_Order order, const Sector_Address& at);
// The size of the order's sectors: 256 bytes on an Apple disk, else 512.
constexpr int Sector_Bytes_Of(Block_Order order);

// Where the 512 bytes of a block lie in a raw image of the order: two runs of 256 bytes
// (one after the other in every order but DOS 3.3); -1 where the image has no place.
inline constexpr int Half_Block_Bytes = 256;
struct Block_Place {
    int64_t Offset[2] = {0, 0};
};
Block_Place Place_In_Image(Block_Order order, int32_t block);

constexpr Block_Layout Layout_Of(Block_Order order) {
    return order == Block_Order::Dos_33    ? Block_Layout::Apple_16
           : order == Block_Order::Logical ? Block_Layout::Linear
                                           : Block_Layout::Pc_Floppy;
}
constexpr int Sector_Bytes_Of(Block_Order order) {
    return order == Block_Order::Dos_33 ? Half_Block_Bytes : Block_Bytes;
}

// How many blocks a raw image of this size holds in the order: the medium the order stands
// for (640 for the PC floppy orders, 280 or 320 for an Apple disk, the file itself for
// logical), or 0 when the order does not fit an image of this size. A device may be larger
// than the disk it holds, so the PC floppy orders fit a device of any size.
int32_t Medium_Blocks(Block_Order order, uint64_t bytes, bool device);

// The orders worth trying for a raw image, the usual one for its size and name first: a
// PC floppy's 327680 bytes are alternating; an Apple disk's 143360 or 163840 bytes are DOS
// 3.3 order unless the name ends .po; anything else is a volume file in logical order.
std::vector<Block_Order> Orders_To_Try(uint64_t bytes, bool device, std::string_view path);

}  // namespace image
