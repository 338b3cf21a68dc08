// The sectors and the blocks of a reading: through its layout, from the image's sectors or
// from its bytes.
#include <memory>

#include "image/open_image.h"
#include "image/raw_sectors.h"
#include "image/reading_sectors.h"

namespace image {

namespace {

// A raw image's blocks: the bytes as a sector map, in the layout of the order's medium.
class Raw_Reading : public Block_Source {
  public:
    Raw_Reading(Image_Bytes& bytes, Block_Order order)
        : Map_(bytes, order), Blocks_(Map_, Layout_Of(order)) {}

    uint8_t Read_Block(int32_t block, uint8_t* buffer) override {
        return Blocks_.Read_Block(block, buffer);
    }

  private:
    Raw_Sector_Map Map_;
    Layout_Reading Blocks_;
};

}  // namespace

Reading_Sectors::Reading_Sectors(const Opened_Image& image, const Reading& reading)
    : Layout_(reading.Layout()) {
    if (reading.Recorded) {
        Map_ = image.Sectors.get();
    } else if (image.Bytes) {
        Raw_.emplace(*image.Bytes, reading.Order);
        Map_ = &*Raw_;
    }
}

std::unique_ptr<Block_Source> Open_Reading(Opened_Image& image, const Reading& reading) {
    if (reading.Recorded) {
        if (!image.Sectors)
            return nullptr;
        return std::make_unique<Layout_Reading>(*image.Sectors, reading.Recorded_Layout);
    }
    if (!image.Bytes)
        return nullptr;
    return std::make_unique<Raw_Reading>(*image.Bytes, reading.Order);
}

}  // namespace image
