#pragma once

// The sectors that a reading of an image reads its blocks from, as a sector map in the
// layout of its medium: the image's own recorded sectors, or a raw image's bytes as the
// sectors of the medium its order stands for. What walks a medium sector by sector (the
// health check's report of each sector, an image written of the sectors) reads through it.

#include <optional>

#include "image/open_image.h"
#include "image/raw_sectors.h"

namespace image {

class Reading_Sectors {
  public:
    // The image must outlive this; what is read through it are its readers, not it.
    Reading_Sectors(const Opened_Image& image, const Reading& reading);
    Reading_Sectors(const Reading_Sectors&) = delete;
    Reading_Sectors& operator=(const Reading_Sectors&) = delete;

    // None when the image holds nothing for the reading.
    Sector_Map* Map() { return Map_; }
    Block_Layout Layout() const { return Layout_; }

  private:
    std::optional<Raw_Sector_Map> Raw_;
    Sector_Map* Map_ = nullptr;
    Block_Layout Layout_;
};

}  // namespace image
