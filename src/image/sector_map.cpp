#include "image/sector_map.h"

namespace image {

uint8_t Sector_Map::Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) {
    const auto bytes = static_cast<std::size_t>(Geometry().Sector_Bytes);
    return Read({cylinder, head, sector}, std::span<uint8_t>(buffer, bytes)).Status;
}

const Track_Facts* Sector_Map::Facts_Of_Track(int, int) const {
    return nullptr;
}

}  // namespace image
