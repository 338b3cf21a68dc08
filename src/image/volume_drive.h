#pragma once

#include <cstdint>

#include "image/open_image.h"
#include "platform/disk/disk_source.h"

namespace image {

// The drive the emulated BIOS reads a volume from, whatever the image and its layout: the
// PC floppy for a volume of up to 640 blocks, a larger drive (Large_Geometry) for a larger
// one. Each address holds the block that the drive's geometry puts there, read from the
// image in its reading; the blocks past the volume's end, and those the image lacks, are
// not there (Sector_Not_Found).
class Volume_Drive : public platform::Disk_Source {
  public:
    // blocks: the volume's size; the source is not owned.
    Volume_Drive(Block_Source& source, int32_t blocks)
        : Source_(source), Blocks_(blocks), Geometry_(Geometry_For(blocks)) {}

    Drive_Geometry Geometry() const override { return Geometry_; }
    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) override;

  private:
    Block_Source& Source_;
    int32_t Blocks_;
    Drive_Geometry Geometry_;
};

}  // namespace image
