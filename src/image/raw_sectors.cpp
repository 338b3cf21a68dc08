#include "image/raw_sectors.h"

#include <algorithm>
#include <cstring>

namespace image {

Medium_Geometry Raw_Sector_Map::Geometry() const {
    const uint64_t bytes = Bytes_.Size();
    switch (Order_) {
        case Block_Order::Alternating:
        case Block_Order::Sequential:
            break;
        case Block_Order::Logical: {
            const auto blocks = std::min<uint64_t>(bytes / Block_Bytes, Max_Volume_Blocks);
            return {Block_Layout::Linear, 1, 1, 0, static_cast<int>(blocks), Block_Bytes};
        }
        case Block_Order::Dos_33: {
            constexpr uint64_t Track_Bytes = 16 * Half_Block_Bytes;
            Medium_Geometry apple = Apple_525_Medium;
            apple.Cylinders = static_cast<int>(std::max<uint64_t>(
                (std::min<uint64_t>(bytes, uint64_t{Max_Volume_Blocks} * Block_Bytes) +
                 Track_Bytes - 1) /
                    Track_Bytes,
                apple.Cylinders));
            return apple;
        }
    }
    return Pc_Floppy_Medium;
}

Sector_Record Raw_Sector_Map::Read(const Sector_Address& at, std::span<uint8_t> buffer) {
    const int bytes = Sector_Bytes_Of(Order_);
    const int64_t offset = Offset_In_Image(Order_, at);
    uint8_t status = BIOS_Status::Sector_Not_Found;
    if (offset >= 0 && buffer.size() == static_cast<std::size_t>(bytes))
        status = Bytes_.Read(offset, bytes, buffer.data());
    else
        std::memset(buffer.data(), 0, buffer.size());
    return Record_Of_Read(status, bytes);
}

}  // namespace image
