#pragma once

// An image file written of a medium's sectors, in a block order: the PC floppy as dd dumps
// it, a volume's blocks, an Apple disk in DOS 3.3 order. Sectors that did not read are
// zeros, and each 256 bytes of the image knows whether it read, for the mapfile that goes
// with it (mapfile.h). sector-image-notes.md says which medium fits which order, and why.

#include <cstdint>
#include <string>
#include <vector>

#include "image/block_orders.h"
#include "image/sector_survey.h"

namespace image {

// What 256 bytes of the image hold.
enum class Image_Unit : uint8_t {
    Read,    // a good copy of its sector
    Unread,  // zeros: its sector did not read
    Absent,  // zeros: the medium has no sector there (a volume file shorter than the disk)
};
inline constexpr int Image_Unit_Bytes = Half_Block_Bytes;

struct Sector_Image {
    Block_Order Order = Block_Order::Alternating;
    std::vector<uint8_t> Bytes;
    std::vector<Image_Unit> Units;  // Bytes.size() / Image_Unit_Bytes of them

    int Count(Image_Unit unit) const;
};

// The medium as messages name it: "a PC floppy (2 sides of 40 tracks of 8 sectors of 512
// bytes)", "an Apple II disk (...)", "a volume file of 800 blocks".
std::string Medium_Text(const Medium_Geometry& geometry, Block_Layout layout);

// Why a medium has no image in the order, in one line after "IMAGE: " (an Apple disk as the
// PC floppy, a volume file larger than the disk), or empty when it has one.
std::string Image_Refusal(const Medium_Geometry& geometry, Block_Layout layout, Block_Order order);

// The image of the survey's sectors, kept with their bytes, in an order that fits them.
Sector_Image Make_Sector_Image(const Sector_Survey& survey, Block_Order order);

}  // namespace image
