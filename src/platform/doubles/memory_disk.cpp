#include "platform/doubles/memory_disk.h"

#include <algorithm>
#include <cstring>

namespace platform {

Memory_Disk::Memory_Disk()
    : Bytes_(Raw_Image_Bytes, 0), Faults_(Sector_Total), Requests_Per_Sector_(Sector_Total, 0) {}

Memory_Disk::Memory_Disk(const std::vector<uint8_t>& raw_image) : Memory_Disk() {
    const std::size_t total = std::min<std::size_t>(raw_image.size(), Raw_Image_Bytes);
    if (total > 0)
        std::memcpy(Bytes_.data(), raw_image.data(), total);
}

int Memory_Disk::Index(int cylinder, int head, int sector) {
    if (cylinder < 0 || cylinder >= Disk_Tracks || head < 0 || head >= Disk_Heads || sector < 1 ||
        sector > Disk_Sectors_Per_Track) {
        return -1;
    }
    // Raw (alternating) order: cylinder by cylinder, head 0 then head 1.
    return (cylinder * Disk_Heads + head) * Disk_Sectors_Per_Track + (sector - 1);
}

uint8_t Memory_Disk::Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) {
    ++Requests_;
    const int index = Index(cylinder, head, sector);
    if (index < 0)
        return BIOS_Status::Sector_Not_Found;
    ++Requests_Per_Sector_[index];
    Fault& fault = Faults_[index];
    if (fault.Remaining != 0) {
        if (fault.Remaining > 0)
            --fault.Remaining;
        return fault.Status;
    }
    std::memcpy(buffer, Bytes_.data() + std::size_t{Sector_Bytes} * index, Sector_Bytes);
    return BIOS_Status::Success;
}

uint8_t* Memory_Disk::Sector(int cylinder, int head, int sector) {
    const int index = Index(cylinder, head, sector);
    return index < 0 ? nullptr : Bytes_.data() + std::size_t{Sector_Bytes} * index;
}

void Memory_Disk::Fail(int cylinder, int head, int sector, uint8_t status, int times) {
    const int index = Index(cylinder, head, sector);
    if (index >= 0)
        Faults_[index] = {status, times};
}

void Memory_Disk::Clear_Faults() {
    std::fill(Faults_.begin(), Faults_.end(), Fault{});
}

void Memory_Disk::Reset() {
    std::memset(Bytes_.data(), 0, Bytes_.size());
    Clear_Faults();
    std::fill(Requests_Per_Sector_.begin(), Requests_Per_Sector_.end(), 0);
    Requests_ = 0;
}

int Memory_Disk::Requests_Of(int cylinder, int head, int sector) const {
    const int index = Index(cylinder, head, sector);
    return index < 0 ? 0 : Requests_Per_Sector_[index];
}

}  // namespace platform
