#include "image/volume_drive.h"

#include <cstring>

namespace image {

uint8_t Volume_Drive::Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) {
    const int32_t block = Block_On_Drive(Geometry_, cylinder, head, sector);
    if (block < 0 || block >= Blocks_) {
        std::memset(buffer, 0, platform::Sector_Bytes);
        return BIOS_Status::Sector_Not_Found;
    }
    return Source_.Read_Block(block, buffer);
}

}  // namespace image
