#pragma once

// The reads of one track (its revolutions, or several captures) merged into one copy of
// each sector: the first good copy wins; good copies that differ are a conflict, the first
// kept; a sector with no good copy keeps its best bad copy, which the conversions must
// still take as unreadable. The rule and why: decode-notes.md ("Merging reads").

#include <array>
#include <cstdint>
#include <span>

#include "decode/track_read.h"

namespace decode {

enum class Sector_Outcome : uint8_t {
    Good,       // a good copy on the first read
    Recovered,  // the first read gave none; a later one did (Kept_Read)
    Conflict,   // good copies that differ; the first is kept
    Bad,        // data fields, none good: the best bad copy is kept
    No_Data,    // IDs only: no data field followed any of them
};

// Reads past this many are not looked at (a capture seldom has more than five).
inline constexpr int Max_Merged_Reads = 16;

struct Merged_Sector {
    Sector_Address Address;
    Sector_Outcome Outcome = Sector_Outcome::No_Data;
    uint8_t Volume = 0;       // of the kept copy's address field (GCR)
    uint8_t Seen = 0;         // the reads on which its ID read right
    uint8_t Good_Copies = 0;  // the reads on which its data read right too
    uint8_t Kept_Read = 0;    // the read whose copy is kept (0 is the first)
    uint8_t Kept_Index = 0;   // that copy's place in its read's Sectors
    bool Deleted = false;     // the kept copy's data mark is F8
    bool Readable() const {
        return Outcome == Sector_Outcome::Good || Outcome == Sector_Outcome::Recovered ||
               Outcome == Sector_Outcome::Conflict;
    }
};

struct Merged_Track {
    std::array<Merged_Sector, Max_Sector_Reads> Sectors{};
    uint16_t Sector_Count = 0;
    uint16_t Sectors_Lost = 0;  // addresses past Max_Sector_Reads
    uint8_t Reads = 0;          // the reads merged
    std::span<const Merged_Sector> All() const { return {Sectors.data(), Sector_Count}; }
};

// The sectors of the reads, in the order their addresses were first read; IDs whose CRC
// or checksum is wrong give no address and are left out (Find_Track_Oddities reports
// them).
void Merge_Reads(std::span<const Track_Read> reads, Merged_Track& out);

// The bytes of the copy kept for the sector (fewer than its size when that copy is short,
// none for No_Data).
std::span<const uint8_t> Kept_Bytes(const Merged_Sector& sector, std::span<const Track_Read> reads);

}  // namespace decode
