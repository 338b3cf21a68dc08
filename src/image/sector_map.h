#pragma once

// The sectors of a medium by their address, whatever the image holds them as: the bytes of a
// raw image, the sectors an archive recorded, or (decoded when first asked for) the cells or
// flux of each track. The volume's blocks are read from here through a block layout
// (block_layout.h). image-notes.md says what each map gives and why so.

#include <cstdint>
#include <span>

#include "image/track_facts.h"
#include "platform/disk/disk_source.h"

namespace image {

// The status bytes a read gives are the BIOS's, as the conversions record them.
namespace BIOS_Status = platform::BIOS_Status;

// How the p-System lays a volume's blocks on a medium (block_layout.h has the mappings).
enum class Block_Layout : uint8_t {
    Pc_Floppy,  // one 512-byte sector a block, by the p-System's mapping on the PC floppy
    Apple_16,   // two 256-byte sectors a block, in the skew of Apple Pascal and ProDOS
    Linear,     // no medium to tell: block n is sector n (a volume file)
};

// A sector's place as its address mark names it: the sector is the id the mark gives (from
// 1 on the PC floppy, from 0, the physical sector, on an Apple disk).
struct Sector_Address {
    int Cylinder = 0;
    int Head = 0;
    int Sector = 1;
    bool operator==(const Sector_Address&) const = default;
};

// A medium's tracks and the sectors each is meant to hold. Ids run from First_Sector to
// First_Sector + Sectors - 1; a track may hold others, which the map reports as they are.
struct Medium_Geometry {
    Block_Layout Layout = Block_Layout::Pc_Floppy;
    int Cylinders = 40;
    int Heads = 2;
    int First_Sector = 1;
    int Sectors = 8;
    int Sector_Bytes = 512;
    bool operator==(const Medium_Geometry&) const = default;
};

// The PC floppy, 2 x 40 x 8 x 512; an Apple II 5.25" disk, 35 tracks of 16 sectors of 256.
inline constexpr Medium_Geometry Pc_Floppy_Medium{Block_Layout::Pc_Floppy, 40, 2, 1, 8, 512};
inline constexpr Medium_Geometry Apple_525_Medium{Block_Layout::Apple_16, 35, 1, 0, 16, 256};

// How a sector was found, for the reports; Status says whether the conversions may use it.
enum class Sector_State : uint8_t {
    Read,       // a good copy on the first read
    Recovered,  // good only on a later read (Good_Read of Reads)
    Conflict,   // good copies that disagree: the first is given
    Bad,        // found, but no copy good (CRC or checksum wrong in all): the best is given
    Missing,    // not found on any read (no address mark, or the image lacks it)
};

struct Sector_Record {
    Sector_State State = Sector_State::Read;
    // What a BIOS read of it reports: Success for a good copy (Read, Recovered, Conflict),
    // else why it did not read (Crc_Error, Address_Mark_Not_Found, Sector_Not_Found, ...).
    uint8_t Status = BIOS_Status::Success;
    int Bytes = 512;        // its size as its address mark gives it
    bool Deleted = false;   // its data mark was the deleted-data one
    uint8_t Reads = 1;      // reads (revolutions) made of its track
    uint8_t Seen = 1;       // of them, those that found it
    uint8_t Good_Read = 1;  // the read whose copy is given, from 1; 0 when none was good
};

// The record of a sector read once (a raw image, an archive's sector, a drive) from the
// BIOS status it gave: Read, Missing when it is not there (no address mark, no such sector),
// Bad for any other failure.
inline Sector_Record Record_Of_Read(uint8_t status, int bytes) {
    Sector_Record record;
    record.Status = status;
    record.Bytes = bytes;
    if (status != BIOS_Status::Success) {
        const bool missing = status == BIOS_Status::Address_Mark_Not_Found ||
                             status == BIOS_Status::Sector_Not_Found;
        record.State = missing ? Sector_State::Missing : Sector_State::Bad;
        record.Seen = missing ? 0 : 1;
        record.Good_Read = 0;
    }
    return record;
}

// The sectors of one medium. A read may cost (a drive's seek, a track's decoding the first
// time one of its sectors is asked for), so the volume's reads ask only for what they need.
class Sector_Map {
  public:
    virtual ~Sector_Map() = default;
    virtual Medium_Geometry Geometry() const = 0;

    // One read of the sector at the address into buffer, whose size is the sector size the
    // caller expects, and how it read. A sector of another size does not answer to the
    // address, as a controller compares the size code with the id (Sector_Not_Found, the
    // record giving the size it has); nor does an address outside the geometry, never a
    // neighbour's sector. When it does not read, buffer holds what the map has of it: the
    // best bad copy, or zeros.
    virtual Sector_Record Read(const Sector_Address& at, std::span<uint8_t> buffer) = 0;

    // One read of a sector of the geometry's size, as the BIOS's Disk_Source gives it.
    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer);

    // What the track of cylinder and head told beyond its sectors, once it was made (a map
    // of cells or flux makes a track when one of its sectors is first read): null for a
    // track not made yet, and for every track of a map that holds sectors alone (a raw
    // image, an archive's sectors, a drive).
    virtual const Track_Facts* Facts_Of_Track(int cylinder, int head) const;
};

}  // namespace image
