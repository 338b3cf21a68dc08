#pragma once

// Sector bytes to the cells of an IBM MFM track, laid out as a PC floppy controller
// formats and writes it (gaps, syncs, the index mark, ID and data fields with their CRCs),
// with the faults a decoder must report made on demand.

#include <cstdint>
#include <span>
#include <vector>

#include "cells.h"
#include "decode/track_read.h"

namespace encoders {

struct Mfm_Sector {
    decode::Sector_Address Address;
    std::vector<uint8_t> Bytes;  // written as they are, whatever the size code says
    bool Deleted = false;        // data mark F8
    bool Bad_Id_Crc = false;
    bool Bad_Data_Crc = false;
    bool No_Id = false;    // the ID field is left out, its data field stays
    bool No_Data = false;  // the data field is left out
    // Bit r: on revolution r a byte of the data reads wrong (a weak sector).
    uint32_t Weak_Revolutions = 0;
    // No flux at all where the data field lies, on every revolution: a scratch.
    bool Dropout = false;
};

struct Mfm_Track {
    std::vector<Mfm_Sector> Sectors;  // in the order they lie on the track
    int Gap3_Bytes = 80;
    uint32_t Track_Cells = 100000;  // gap bytes fill the track to this (the PC floppy's)
};

// Track Cylinder, Head of a PC floppy (sectors 1 to 8 of 512 bytes), from a raw image in
// alternating order.
Mfm_Track Pc_Floppy_Track(std::span<const uint8_t> image, int cylinder, int head);

// The cells as revolution Revolution reads them.
Cells Encode_Mfm_Track(const Mfm_Track& track, int revolution = 0);

}  // namespace encoders
