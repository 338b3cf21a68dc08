#pragma once

// What one pass over a track found: every ID field (address field) with the data field
// that follows it, as the MFM and GCR decoders read them. Plain values in fixed arrays, so
// that a read of a revolution allocates nothing and can be kept as it is. What the fields
// mean: decode-notes.md.

#include <array>
#include <cstdint>
#include <span>

namespace decode {

// A sector's address as its ID field gives it: cylinder, head, sector number and size
// code (the sector holds 128 << Size_Code bytes). A GCR address field gives track and
// sector; its head is 0 and its size code 1 (256 bytes).
struct Sector_Address {
    uint8_t Cylinder = 0, Head = 0, Sector = 0, Size_Code = 0;
    bool operator==(const Sector_Address&) const = default;
};

inline constexpr uint32_t Sector_Bytes(uint8_t size_code) {
    return size_code > 7 ? 0 : uint32_t{128} << size_code;
}

enum class Data_Field : uint8_t {
    Missing,  // no data mark followed the ID closely enough
    Bad,      // its CRC or checksum is wrong, or it ends before its size
    Good,
};

struct Sector_Read {
    Sector_Address Address;
    uint8_t Volume = 0;    // a GCR address field's volume number; 0 for MFM
    bool Id_Good = false;  // the ID's CRC (MFM) or the address field's checksum (GCR) is right
    Data_Field Data = Data_Field::Missing;
    bool Deleted = false;          // an MFM data field of mark F8 (deleted data)
    bool Epilogue_Flawed = false;  // a GCR field without its DE AA epilogue
    uint32_t Id_Cell = 0;          // where the ID's mark begins, in cells from the start
    uint32_t Data_Cell = 0;        // where the data mark begins
    uint32_t Data_Offset = 0;      // where its bytes lie in the read's Bytes
    uint32_t Data_Size = 0;        // how many bytes it kept: the sector's size, fewer when short
};

inline constexpr int Max_Sector_Reads = 64;
inline constexpr int Max_Orphans = 16;
inline constexpr uint32_t Track_Bytes_Capacity = 32768;

struct Track_Read {
    std::array<Sector_Read, Max_Sector_Reads> Sectors{};
    uint16_t Sector_Count = 0;
    uint16_t Sectors_Lost = 0;  // ID fields past Max_Sector_Reads, not kept
    // Data fields that no ID came shortly before: how many, and where the first ones begin.
    uint16_t Orphan_Count = 0;
    std::array<uint32_t, Max_Orphans> Orphan_Cells{};
    // GCR address fields of a 13-sector disk (D5 AA B5), which this decoder does not read:
    // how many had a right checksum, and where the first one begins.
    uint16_t Thirteen_Sector_Ids = 0;
    uint32_t Thirteen_Sector_Cell = 0;
    uint32_t Bytes_Used = 0;
    uint32_t Bytes_Lost = 0;  // bytes of data fields that did not fit in Bytes
    std::array<uint8_t, Track_Bytes_Capacity> Bytes;

    void Clear() {
        Sector_Count = Sectors_Lost = Orphan_Count = Thirteen_Sector_Ids = 0;
        Thirteen_Sector_Cell = Bytes_Used = Bytes_Lost = 0;
    }
    std::span<const Sector_Read> Reads() const { return {Sectors.data(), Sector_Count}; }
    std::span<const uint8_t> Data(const Sector_Read& s) const {
        return {Bytes.data() + s.Data_Offset, s.Data_Size};
    }

    // For the decoders: a new sector at the end (nullptr when the array is full, counted),
    // a data field without its ID, room for Size bytes of data (as much as is left).
    Sector_Read* Add_Sector() {
        if (Sector_Count == Max_Sector_Reads) {
            if (Sectors_Lost < UINT16_MAX)
                ++Sectors_Lost;
            return nullptr;
        }
        Sector_Read& s = Sectors[Sector_Count++];
        s = Sector_Read{};
        return &s;
    }
    void Add_Orphan(uint32_t cell) {
        if (Orphan_Count < Max_Orphans)
            Orphan_Cells[Orphan_Count] = cell;
        if (Orphan_Count < UINT16_MAX)
            ++Orphan_Count;
    }
    uint32_t Room(uint32_t size) const {
        const uint32_t left = Track_Bytes_Capacity - Bytes_Used;
        return size < left ? size : left;
    }
};

}  // namespace decode
