#pragma once

// The bitstream of a whole track of a WOZ 2 file, just enough to read the real samples:
// the TMAP chunk's entry for the track, and its TRKS record (start block, block count, bit
// count; the bits most significant first). The CRC and INFO are not looked at.

#include <cstdint>
#include <optional>
#include <span>

#include "cells.h"

namespace encoders {

std::optional<Cells> Woz2_Track(std::span<const uint8_t> file, int track);

}  // namespace encoders
