#pragma once

// Sector bytes to the bits of an Apple II 16-sector track (GCR 6-and-2) as DOS 3.3 writes
// it: sync nibbles, then for each sector its address field and data field, in the order
// the sectors lie round the track, with the faults a decoder must report made on demand.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "cells.h"

namespace encoders {

struct Gcr_Sector {
    uint8_t Physical = 0;
    std::array<uint8_t, 256> Bytes{};
    std::optional<uint8_t> Track{};  // another track number in its address field
    bool Bad_Address_Checksum = false;
    bool Bad_Data_Checksum = false;
    bool No_Address = false;
    bool No_Data = false;
};

struct Gcr_Track {
    uint8_t Volume = 254;
    uint8_t Track = 0;
    std::vector<Gcr_Sector> Sectors;  // in the order they lie on the track
    bool Thirteen_Sector = false;     // address fields begin D5 AA B5, as DOS 3.2's
    int Gap1_Syncs = 64, Gap2_Syncs = 6, Gap3_Syncs = 20;
};

Cells Encode_Gcr_Track(const Gcr_Track& track);

}  // namespace encoders
