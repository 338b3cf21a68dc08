#pragma once

#include <cstdint>
#include <vector>

#include "platform/disk/disk_source.h"

namespace platform {

// A disk held in memory, sector by sector, that can fail on demand: a sector that fails a
// given number of times and then reads, or one that never reads, with a chosen status.
// It counts the requests it was given, so tests can see the three tries.
class Memory_Disk : public Disk_Source {
  public:
    Memory_Disk();
    // From 327680 bytes in raw (alternating) order; a shorter image is padded with zeros.
    explicit Memory_Disk(const std::vector<uint8_t>& raw_image);

    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) override;

    uint8_t* Sector(int cylinder, int head, int sector);
    // The sector fails `times` requests with status, then reads (times < 0: never reads).
    void Fail(int cylinder, int head, int sector, uint8_t status, int times = -1);
    void Clear_Faults();
    // Blank as a new one: every byte zero, no fault, no request counted. A fuzz target keeps
    // one disk for all its inputs this way.
    void Reset();

    int Requests() const { return Requests_; }
    int Requests_Of(int cylinder, int head, int sector) const;

  private:
    static int Index(int cylinder, int head, int sector);
    static constexpr int Sector_Total = Disk_Heads * Disk_Tracks * Disk_Sectors_Per_Track;
    struct Fault {
        uint8_t Status = 0;
        int Remaining = 0;  // < 0 for ever
    };
    // The sectors in raw (alternating) order, one run of bytes, so that an image is taken
    // with one copy.
    std::vector<uint8_t> Bytes_;
    std::vector<Fault> Faults_;
    std::vector<int> Requests_Per_Sector_;
    int Requests_ = 0;
};

}  // namespace platform
