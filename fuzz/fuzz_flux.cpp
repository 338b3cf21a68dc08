// The PLL over flux of any content, as SCP keeps it (16-bit big-endian intervals, a 0
// adding 65536 ticks to the next), then the MFM and GCR decoders over the cells it gives.
//   byte 0      the clock: the cell (MFM at 300 or 360 rpm, GCR) and the tick (25 ns,
//               KryoFlux's, 125 ns, 1 ns)
//   byte 1      1 to 3 revolutions; bit 7: a small buffer for the cells
//   the rest    the revolutions' intervals, one after the other, of equal size
//
// Promises checked: the 16-bit intervals give the cells their 32-bit reading gives, bit
// for bit, on every revolution; no more cells than the buffer holds; and those of
// decode_checks.cpp for what the decoders make of the cells.

#include <cstring>
#include <memory>
#include <vector>

#include "decode/pll.h"
#include "decode_checks.h"
#include "fail.h"

namespace {

constexpr double Cells_Ns[] = {decode::Mfm_Cell_Ns, decode::Mfm_360_Rpm_Cell_Ns,
                               decode::Gcr_Cell_Ns};
constexpr double Ticks_Ns[] = {25, 1e9 / 24027428.5714, 125, 1};

// The intervals the 16-bit ones stand for, read here on their own: each run of zeros adds
// 65536 for each zero to the interval that ends it (or ends the flux).
std::vector<uint32_t> Intervals_32(const uint8_t* data, size_t size) {
    std::vector<uint32_t> intervals;
    uint64_t more = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint32_t ticks = (uint32_t{data[i]} << 8) | data[i + 1];
        if (ticks == 0) {
            more += 65536;
            continue;
        }
        intervals.push_back(static_cast<uint32_t>(more + ticks));
        more = 0;
    }
    if (more != 0)
        intervals.push_back(static_cast<uint32_t>(more));
    return intervals;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const auto reads = std::make_unique<decode::Track_Read[]>(3);
    static std::vector<uint8_t> cells_16[3], cells_32[3];
    const double cell_ns = Cells_Ns[(data[0] & 0x0F) % 3];
    const double tick_ns = Ticks_Ns[(data[0] >> 4) % 4];
    const size_t count = 1 + (data[1] & 0x7F) % 3;
    const size_t buffer = (data[1] & 0x80) ? 100 : decode::Revolution_Bytes;
    const size_t each = (size - 2) / count & ~size_t{1};
    decode::Pll pll_16(cell_ns, tick_ns), pll_32(cell_ns, tick_ns);
    decode::Bitstream streams[3];
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* flux = data + 2 + i * each;
        cells_16[i].assign(buffer, 0);
        cells_32[i].assign(buffer, 0);
        const decode::Cells_Read a = pll_16.Decode_Big_Endian_16({flux, each}, cells_16[i]);
        const decode::Cells_Read b = pll_32.Decode(Intervals_32(flux, each), cells_32[i]);
        if (a.Cell_Count != b.Cell_Count || a.Cells_Lost != b.Cells_Lost ||
            cells_16[i] != cells_32[i])
            fuzz::Fail("the 16-bit intervals give other cells than their 32-bit reading");
        if (a.Cell_Count > buffer * 8)
            fuzz::Fail("more cells than the buffer holds");
        streams[i] = {cells_16[i], a.Cell_Count, false};
    }
    fuzz::Decode_And_Check(fuzz::Encoding::Mfm, {streams, count}, {reads.get(), 3});
    fuzz::Decode_And_Check(fuzz::Encoding::Gcr, {streams, count}, {reads.get(), 3});
    return 0;
}
