#include "platform/doubles/memory_libdsk.h"

namespace platform {

namespace {

class Memory_Libdsk_Disk : public Libdsk_Disk {
  public:
    Memory_Libdsk_Disk(Memory_Disk& disk,
                       const std::map<std::pair<int, int>, std::vector<Libdsk_Id>>& ids)
        : Disk_(disk), Ids_(ids) {}

    uint8_t Read(int cylinder, int head, int sector, uint8_t* buffer) override {
        return Disk_.Read_Sector(cylinder, head, sector, buffer);
    }
    Ids_Listed Track_Ids(int cylinder, int head, std::vector<Libdsk_Id>& ids) override {
        ids.clear();
        if (const auto given = Ids_.find({cylinder, head}); given != Ids_.end()) {
            ids = given->second;
            return Ids_Listed::Listed;
        }
        if (cylinder >= Disk_Tracks || head >= Disk_Heads)
            return Ids_Listed::Failed;
        for (int s = 1; s <= Disk_Sectors_Per_Track; ++s)
            ids.push_back({s, static_cast<std::size_t>(Sector_Bytes)});
        return Ids_Listed::Listed;
    }

  private:
    Memory_Disk& Disk_;
    const std::map<std::pair<int, int>, std::vector<Libdsk_Id>>& Ids_;
};

}  // namespace

Libdsk_Open Memory_Libdsk::Opened() {
    Libdsk_Open result;
    result.Copy_Made = true;
    if (Fail_) {
        result.Not_Mine = Not_Mine_;
        result.Error = Error_;
        return result;
    }
    result.Disk = std::make_unique<Memory_Libdsk_Disk>(Disk_, Ids_);
    return result;
}

Libdsk_Open Memory_Libdsk::Open_Copy(const std::vector<uint8_t>& content, const char* driver) {
    Driver_ = driver;
    Copied_ = content;
    return Opened();
}

Libdsk_Open Memory_Libdsk::Open_Drive(const std::string&, const char* driver) {
    Driver_ = driver;
    return Opened();
}

}  // namespace platform
