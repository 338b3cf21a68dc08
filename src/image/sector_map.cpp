#include "image/sector_map.h"

namespace image {

Sector_Record Record_Of_Read(uint8_t status, int bytes) {
    Sector_Record record;
    record.Status = status;
    record.Bytes = bytes;
    if (status == BIOS_Status::Success)
        return record;
    const bool missing =
        status == BIOS_Status::Address_Mark_Not_Found || status == BIOS_Status::Sector_Not_Found;
    record.State = missing ? Sector_State::Missing : Sector_State::Bad;
    record.Seen = missing ? 0 : 1;
    record.Good_Read = 0;
    return record;
}

uint8_t Sector_Map::Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) {
    const auto bytes = static_cast<std::size_t>(Geometry().Sector_Bytes);
    return Read({cylinder, head, sector}, std::span<uint8_t>(buffer, bytes)).Status;
}

}  // namespace image
