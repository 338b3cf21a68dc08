#include "image/doubles/memory_sector_map.h"

#include <algorithm>
#include <cstring>

namespace image {

Memory_Sector_Map::Memory_Sector_Map(const Medium_Geometry& geometry) : Geometry_(geometry) {
    Sector_Record record;
    record.Bytes = geometry.Sector_Bytes;
    for (int c = 0; c < geometry.Cylinders; ++c) {
        for (int h = 0; h < geometry.Heads; ++h) {
            for (int s = 0; s < geometry.Sectors; ++s)
                Put({c, h, geometry.First_Sector + s}, record);
        }
    }
}

Memory_Sector_Map::Held* Memory_Sector_Map::Find(const Sector_Address& at) {
    for (Held& held : Sectors_) {
        if (held.At == at)
            return &held;
    }
    return nullptr;
}

Sector_Record Memory_Sector_Map::Read(const Sector_Address& at, std::span<uint8_t> buffer) {
    ++Reads_;
    std::memset(buffer.data(), 0, buffer.size());
    Held* held = Find(at);
    if (held == nullptr) {
        Missing_Reads_.push_back(at);
        return Record_Of_Read(BIOS_Status::Sector_Not_Found, static_cast<int>(buffer.size()));
    }
    ++held->Reads;
    if (held->Fault_Remaining != 0) {
        if (held->Fault_Remaining > 0)
            --held->Fault_Remaining;
        return Record_Of_Read(held->Fault_Status, held->Record.Bytes);
    }
    if (buffer.size() != held->Bytes.size())
        return Record_Of_Read(BIOS_Status::Sector_Not_Found, held->Record.Bytes);
    // A sector that does not read still gives its bytes, as a bad copy would.
    std::memcpy(buffer.data(), held->Bytes.data(), buffer.size());
    return held->Record;
}

uint8_t* Memory_Sector_Map::Sector(const Sector_Address& at) {
    Held* held = Find(at);
    return held == nullptr ? nullptr : held->Bytes.data();
}

void Memory_Sector_Map::Put(const Sector_Address& at, const Sector_Record& record) {
    Remove(at);
    Sectors_.push_back({at, record, std::vector<uint8_t>(static_cast<std::size_t>(record.Bytes))});
}

void Memory_Sector_Map::Remove(const Sector_Address& at) {
    std::erase_if(Sectors_, [&](const Held& held) { return held.At == at; });
}

void Memory_Sector_Map::Fail(const Sector_Address& at, uint8_t status, int times) {
    if (Held* held = Find(at)) {
        held->Fault_Status = status;
        held->Fault_Remaining = times;
    }
}

int Memory_Sector_Map::Reads_Of(const Sector_Address& at) const {
    int reads = static_cast<int>(std::count(Missing_Reads_.begin(), Missing_Reads_.end(), at));
    for (const Held& held : Sectors_) {
        if (held.At == at)
            reads += held.Reads;
    }
    return reads;
}

}  // namespace image
