#pragma once

// Cells to the flux a drive would report of them: the intervals between transitions, in
// ticks, with the faults of real disks and drives made on demand (seeded, so repeatable).

#include <cstdint>
#include <vector>

#include "cells.h"
#include "decode/pll.h"

namespace encoders {

struct Flux_Options {
    double Cell_Ns = decode::Mfm_Cell_Ns;  // the cell as written, in a 300 rpm drive
    double Rpm = 300;         // of the drive that reads: at 360 every interval is 300/360 as long
    double Tick_Ns = 25;      // SCP's usual tick
    double Jitter = 0;        // each transition off by a normal deviate of this part of a cell
    double Wobble = 0;        // the speed swings by this part of itself, as a slow sine,
    double Wobble_Turns = 1;  // this many times a revolution
    uint32_t Seed = 1;
};

// The flux of each revolution of the same track, the cells of revolution r being
// Revolutions[r]; the time after a revolution's last transition goes into the next
// revolution's first interval, as an index pulse splits the flux.
std::vector<std::vector<uint32_t>> Flux_Of(const std::vector<Cells>& revolutions,
                                           const Flux_Options& options);

// Intervals as SCP keeps them: 16-bit big-endian, a longer one preceded by a 0 for each
// 65536 ticks it has beyond (so none may be a whole number of 65536).
std::vector<uint8_t> Big_Endian_16(const std::vector<uint32_t>& intervals);

}  // namespace encoders
