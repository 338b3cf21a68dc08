#include "image/flux_peaks.h"

#include <algorithm>
#include <cmath>

namespace image {

namespace {

constexpr double Bin_Ns = 100;
constexpr int Peak_Reach = 5;  // bins either side a peak must be the highest of
constexpr int Mean_Reach = 3;  // bins either side its place is the mean of

}  // namespace

Flux_Histogram::Flux_Histogram(double tick_ns) {
    if (!(tick_ns > 0) || tick_ns > 1e6)
        return;  // no tick to measure by: every interval counts in the first bin
    Scale_ = static_cast<uint64_t>(std::llround(tick_ns / Bin_Ns * 4294967296.0));
    Limit_Ticks_ = static_cast<uint64_t>(Bins * Bin_Ns / tick_ns) + 1;
}

void Flux_Histogram::Add_Big_Endian_16(std::span<const uint8_t> intervals) {
    // A 16-bit interval is under 65536 ticks: its bin needs no clamp before the product.
    const uint8_t* p = intervals.data();
    const std::size_t end = intervals.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < end; i += 2) {
        const unsigned ticks = unsigned{p[i]} << 8 | p[i + 1];
        if (ticks == 0) {
            // 65536 more for each 0, then the interval that ends them: one long interval.
            uint64_t more = 0;
            for (; i < end && (p[i] | p[i + 1]) == 0; i += 2)
                more += 65536;
            if (i < end)
                Count(more + (unsigned{p[i]} << 8 | p[i + 1]));
            continue;
        }
        const uint64_t bin = (uint64_t{ticks} * Scale_) >> 32;
        ++Counts_[bin < Bins ? bin : Bins - 1];
    }
}

void Flux_Histogram::Add(std::span<const uint32_t> intervals) {
    for (const uint32_t ticks : intervals)
        Count(ticks);
}

std::vector<Flux_Peak> Flux_Histogram::Peaks() const {
    uint64_t total = 0;
    for (const uint32_t n : Counts_)
        total += n;
    std::vector<Flux_Peak> peaks;
    // The last bin holds every longer interval: a gap, not a peak.
    for (int i = 0; i < Bins - 1 && static_cast<int>(peaks.size()) < Max_Peaks; ++i) {
        const uint32_t n = Counts_[i];
        if (n == 0 || uint64_t{n} * 200 < total)
            continue;
        bool highest = true;
        for (int k = std::max(0, i - Peak_Reach); k <= std::min(Bins - 2, i + Peak_Reach); ++k) {
            // Of equal neighbours, the first is the peak.
            if (Counts_[k] > n || (Counts_[k] == n && k < i))
                highest = false;
        }
        if (!highest)
            continue;
        uint64_t within = 0;
        double weighted = 0;
        for (int k = std::max(0, i - Mean_Reach); k <= std::min(Bins - 2, i + Mean_Reach); ++k) {
            within += Counts_[k];
            weighted += (k + 0.5) * Counts_[k];
        }
        const double us = weighted / static_cast<double>(within) * Bin_Ns / 1000;
        peaks.push_back({std::round(us * 100) / 100, static_cast<uint32_t>(within)});
    }
    return peaks;
}

}  // namespace image
