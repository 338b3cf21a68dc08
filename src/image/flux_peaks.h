#pragma once

// Where a track's flux intervals gather: a histogram of them in tenths of a microsecond, and
// its peaks. A sound PC floppy read at 250 kbit/s shows three (4, 6 and 8 us), an Apple disk
// three (4, 8, 12 us); a worn one shows them wide, a drive of another speed shows them moved.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "image/track_facts.h"

namespace image {

class Flux_Histogram {
  public:
    explicit Flux_Histogram(double tick_ns);

    // Intervals as SCP keeps them (16-bit big-endian, 0 adding 65536 to the next), or 32-bit.
    void Add_Big_Endian_16(std::span<const uint8_t> intervals);
    void Add(std::span<const uint32_t> intervals);

    // The peaks, the shortest interval first: each bin that is the highest within half a
    // microsecond either side and holds at least 0.5 % of the intervals, placed at the mean
    // of the bins about it. At most Max_Peaks.
    static constexpr int Max_Peaks = 6;
    std::vector<Flux_Peak> Peaks() const;

  private:
    static constexpr int Bins = 256;  // 0 to 25.6 us; longer intervals in the last
    void Count(uint64_t ticks) {
        const uint64_t bin = (std::min(ticks, Limit_Ticks_) * Scale_) >> 32;
        ++Counts_[bin < Bins ? bin : Bins - 1];
    }
    std::array<uint32_t, Bins> Counts_{};
    uint64_t Scale_ = 0;        // bins a tick, times 2^32
    uint64_t Limit_Ticks_ = 0;  // ticks past the last bin
};

}  // namespace image
