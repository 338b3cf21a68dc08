#pragma once

// HFE images as HxC's tools and greaseweazle write them: version 1, each side's cells in
// turns of 256 bytes, the first cell in the least significant bit; or version 3, whose
// tracks begin with an index and a bit rate and may hold weak bytes and skipped bits.

#include <array>
#include <cstdint>
#include <vector>

#include "cells.h"

namespace encoders {

// Version 3: these bytes of a side's track are weak (random when read).
struct Hfe_Weak {
    int Cylinder = 0, Head = 0;
    uint32_t First_Byte = 0, Bytes = 0;
};

struct Hfe_Options {
    int Version = 1;          // 1 or 3
    uint16_t Bit_Rate = 250;  // kbit/s: an MFM data bit is two cells
    uint8_t Encoding = 0x00;  // 0 IBM MFM, 6 Apple II GCR, 0xFF unknown
    uint8_t Sides = 2;
    std::vector<Hfe_Weak> Weak{};
};

// Cylinder c's sides are cylinders[c][0] and [1] (an empty side is written as filler).
std::vector<uint8_t> Write_Hfe(const std::vector<std::array<Cells, 2>>& cylinders,
                               const Hfe_Options& options = {});

}  // namespace encoders
