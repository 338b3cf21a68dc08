#pragma once

// NIB images of test volumes, as a drive latches the nibbles of an Apple II disk that DOS
// 3.3 or Apple Pascal formatted: GCR tracks from the encoders, their sync nibbles' zero
// bits dropped.

#include <cstdint>
#include <functional>
#include <vector>

#include "encoders/gcr_encoder.h"

namespace packers {

// The 35 tracks of 6656 nibbles of a 280-block volume given in block order (ProDOS order),
// each track's physical sectors 0 to 15 round it; change may make faults in a track before
// it is encoded.
std::vector<uint8_t> Nib_Image(const std::vector<uint8_t>& blocks,
                               const std::function<void(encoders::Gcr_Track&)>& change = {});

}  // namespace packers
