#pragma once

// Every sector of a medium read once through its sector map, in the order of its geometry,
// with how it was read and the block of the layout it is part of: what the health check
// reports sector by sector, and what an image of the sectors is written from.

#include <cstdint>
#include <vector>

#include "image/block_layout.h"
#include "image/sector_map.h"

namespace image {

struct Surveyed_Sector {
    Sector_Address At;
    Sector_Record Record;
    Block_Part Of;  // the block it is part of, in the survey's layout
};

struct Sector_Survey {
    Medium_Geometry Geometry;
    Block_Layout Layout = Block_Layout::Pc_Floppy;
    // Cylinder by cylinder, head by head, by id from the geometry's first.
    std::vector<Surveyed_Sector> Sectors;
    // When kept: each sector's Geometry.Sector_Bytes bytes in the same order, zero where it
    // did not read (a bad copy is not kept).
    std::vector<uint8_t> Bytes;

    int Count(Sector_State state) const;
    // A sector that did not read: no good copy, or not there at all.
    static bool Unread(const Sector_Record& record) {
        return record.Status != BIOS_Status::Success;
    }
};

// Each sector of the geometry and the block it is part of, none read yet: its record is that
// of a first read that went well.
Sector_Survey Sectors_Of(const Medium_Geometry& geometry, Block_Layout layout);

// Each sector of the map's geometry, read up to tries times until it reads (as the block
// reader tries a block), with its bytes when keep_bytes. A medium of no sectors (a volume
// file of none) gives an empty survey.
Sector_Survey Survey_Sectors(Sector_Map& map, Block_Layout layout, int tries, bool keep_bytes);

}  // namespace image
