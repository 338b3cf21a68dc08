#pragma once

// What a track holds beyond the sectors it should: the oddities of its reads against the
// layout its format gives it (the PC floppy's ids 1 to 8 of 512 bytes, the Apple II's 0
// to 15 of 256), reported as found, never guessed away. decode-notes.md says what each
// means.

#include <array>
#include <cstdint>
#include <span>

#include "decode/merge.h"
#include "decode/track_read.h"

namespace decode {

// The sectors a track should hold: ids First_Sector to First_Sector + Sector_Count - 1 of
// size code Size_Code, each naming this cylinder and head.
struct Track_Layout {
    uint8_t Cylinder = 0, Head = 0;
    uint8_t First_Sector = 1, Sector_Count = 8, Size_Code = 2;
};

constexpr Track_Layout Pc_Floppy_Track(uint8_t cylinder, uint8_t head) {
    return {cylinder, head, 1, 8, 2};
}
constexpr Track_Layout Apple_16_Sector_Track(uint8_t track) {
    return {track, 0, 0, 16, 1};
}

enum class Finding : uint8_t {
    Missing_Sector,     // a sector of the layout whose ID no read found
    Unexpected_Sector,  // a sector number outside the layout
    Unexpected_Size,    // a sector of the layout with another size code
    Other_Track,        // an ID that names another cylinder or head
    Duplicate_Id,       // one address twice on one read
    Orphan_Data,        // a data field that no ID came shortly before
    Bad_Id,             // an ID whose CRC or checksum is wrong: its address is not to be trusted
    Thirteen_Sector,    // address fields of a 13-sector disk (DOS 3.2), which is not read
};

struct Track_Finding {
    Finding Kind = Finding::Missing_Sector;
    Sector_Address Address;  // as read, or as the layout has it for a missing sector
    uint8_t Read = 0;        // the read it was seen on (for the sectors: the first)
    uint32_t Cell = 0;       // where on that read
};

inline constexpr int Max_Findings = 64;

struct Track_Findings {
    std::array<Track_Finding, Max_Findings> Items{};
    uint16_t Count = 0;
    uint16_t Lost = 0;  // findings past Max_Findings
    std::span<const Track_Finding> All() const { return {Items.data(), Count}; }
};

// Out is cleared first. Merged is the merge of the same reads.
void Find_Track_Oddities(std::span<const Track_Read> reads, const Merged_Track& merged,
                         const Track_Layout& layout, Track_Findings& out);

}  // namespace decode
