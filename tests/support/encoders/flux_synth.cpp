#include "flux_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace encoders {

std::vector<std::vector<uint32_t>> Flux_Of(const std::vector<Cells>& revolutions,
                                           const Flux_Options& options) {
    std::mt19937 random(options.Seed);
    std::normal_distribution<double> deviate(0.0, 1.0);
    const double cell = options.Cell_Ns * 300 / options.Rpm;
    std::vector<std::vector<uint32_t>> flux;
    double now = 0;         // the end of the current cell, where its transition lies, in ns
    int64_t last_tick = 0;  // of the last transition
    for (const Cells& cells : revolutions) {
        std::vector<uint32_t>& intervals = flux.emplace_back();
        const double count = std::max<double>(cells.Bit_Count, 1);
        for (uint32_t i = 0; i < cells.Bit_Count; ++i) {
            const double speed = 1 + options.Wobble * std::sin(2 * std::numbers::pi *
                                                               options.Wobble_Turns * i / count);
            now += cell / speed;
            if (!cells.Get(i))
                continue;
            const double off = std::clamp(deviate(random), -3.0, 3.0) * options.Jitter * cell;
            const int64_t tick = std::llround((now + off) / options.Tick_Ns);
            intervals.push_back(static_cast<uint32_t>(std::max<int64_t>(tick - last_tick, 1)));
            last_tick = std::max(tick, last_tick + 1);
        }
    }
    return flux;
}

std::vector<uint8_t> Big_Endian_16(const std::vector<uint32_t>& intervals) {
    std::vector<uint8_t> bytes;
    for (uint32_t ticks : intervals) {
        for (; ticks > 65535; ticks -= 65536)
            bytes.insert(bytes.end(), {0, 0});
        bytes.insert(bytes.end(), {static_cast<uint8_t>(ticks >> 8), static_cast<uint8_t>(ticks)});
    }
    return bytes;
}

}  // namespace encoders
