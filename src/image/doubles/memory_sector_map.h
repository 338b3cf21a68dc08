#pragma once

#include <cstdint>
#include <vector>

#include "image/sector_map.h"

namespace image {

// A medium held in memory, sector by sector, of any geometry and any sector sizes, that can
// fail on demand: sectors missing, put at ids or sizes the geometry does not expect, given
// any record (recovered, in conflict, bad), or failing a number of reads and then reading.
// It counts the reads of each sector, so tests can see what a reading asked for.
class Memory_Sector_Map : public Sector_Map {
  public:
    // Every sector the geometry expects, zero, reading on the first read.
    explicit Memory_Sector_Map(const Medium_Geometry& geometry);

    Medium_Geometry Geometry() const override { return Geometry_; }
    Sector_Record Read(const Sector_Address& at, std::span<uint8_t> buffer) override;

    // The bytes of the sector at the address (Record().Bytes of them), or nullptr.
    uint8_t* Sector(const Sector_Address& at);
    // Puts a sector there (replacing any), of any size, with the record it reads with.
    void Put(const Sector_Address& at, const Sector_Record& record);
    // The sector is not there at all.
    void Remove(const Sector_Address& at);
    // The sector fails `times` reads with status, then reads (times < 0: never reads).
    void Fail(const Sector_Address& at, uint8_t status, int times = -1);

    int Reads() const { return Reads_; }
    int Reads_Of(const Sector_Address& at) const;

  private:
    struct Held {
        Sector_Address At;
        Sector_Record Record;
        std::vector<uint8_t> Bytes;
        uint8_t Fault_Status = 0;
        int Fault_Remaining = 0;  // < 0 for ever
        int Reads = 0;
    };
    Held* Find(const Sector_Address& at);

    Medium_Geometry Geometry_;
    std::vector<Held> Sectors_;
    std::vector<Sector_Address> Missing_Reads_;
    int Reads_ = 0;
};

}  // namespace image
