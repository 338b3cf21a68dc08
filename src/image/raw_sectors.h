#pragma once

// A raw image's bytes as the sectors of the medium its block order stands for: the trivial
// sector map, each sector read where the order puts it (block_orders.h).

#include "image/block_orders.h"
#include "image/open_image.h"
#include "image/sector_map.h"

namespace image {

class Raw_Sector_Map : public Sector_Map {
  public:
    // The bytes are not owned.
    Raw_Sector_Map(Image_Bytes& bytes, Block_Order order) : Bytes_(bytes), Order_(order) {}

    // The medium of the order, as many tracks (or blocks) as the image holds; the PC floppy
    // orders stand for the floppy whatever the size.
    Medium_Geometry Geometry() const override;
    Sector_Record Read(const Sector_Address& at, std::span<uint8_t> buffer) override;

  private:
    Image_Bytes& Bytes_;
    Block_Order Order_;
};

}  // namespace image
