#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/disk/libdsk_disk.h"
#include "platform/doubles/memory_disk.h"

namespace platform {

// libdsk over a disk in memory: its sectors read as the disk gives them (failing as the
// disk fails them, one request a read), each track listing the ids of the floppy unless a
// test gives it others; opens that fail on demand. It notes the driver and the bytes each
// open was given.
class Memory_Libdsk : public Libdsk {
  public:
    // The disk is not owned.
    explicit Memory_Libdsk(Memory_Disk& disk) : Disk_(disk) {}

    // Opens fail: the driver says the file is not its format, or gives error.
    void Fail_Open(bool not_mine, std::string error) {
        Fail_ = true;
        Not_Mine_ = not_mine;
        Error_ = std::move(error);
    }
    void Set_Track_Ids(int cylinder, int head, std::vector<Libdsk_Id> ids) {
        Ids_[{cylinder, head}] = std::move(ids);
    }
    const std::string& Driver() const { return Driver_; }
    const std::vector<uint8_t>& Copied() const { return Copied_; }

    Libdsk_Open Open_Copy(const std::vector<uint8_t>& content, const char* driver) override;
    Libdsk_Open Open_Drive(const std::string& device, const char* driver) override;

  private:
    Libdsk_Open Opened();

    Memory_Disk& Disk_;
    bool Fail_ = false;
    bool Not_Mine_ = false;
    std::string Error_;
    std::map<std::pair<int, int>, std::vector<Libdsk_Id>> Ids_;
    std::string Driver_;
    std::vector<uint8_t> Copied_;
};

}  // namespace platform
