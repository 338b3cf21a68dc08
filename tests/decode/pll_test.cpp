#include "decode/pll.h"

#include <gtest/gtest.h>

#include <vector>

#include "decode_support.h"
#include "encoders/flux_synth.h"
#include "encoders/gcr_encoder.h"
#include "encoders/mfm_encoder.h"

namespace {

using encoders::Cells;
using encoders::Flux_Options;

Cells Pc_Track_Cells() {
    encoders::Mfm_Track track;
    for (uint8_t id = 1; id <= 8; ++id)
        track.Sectors.push_back({.Address = {3, 0, id, 2}, .Bytes = decode_test::Sector_Bytes(id)});
    return encoders::Encode_Mfm_Track(track);
}

Cells Apple_Track_Cells() {
    encoders::Gcr_Track track;
    for (uint8_t p = 0; p < 16; ++p) {
        encoders::Gcr_Sector s{.Physical = p};
        const std::vector<uint8_t> bytes = decode_test::Sector_Bytes(p, 256);
        std::copy(bytes.begin(), bytes.end(), s.Bytes.begin());
        track.Sectors.push_back(s);
    }
    return encoders::Encode_Gcr_Track(track);
}

struct Decoded {
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(decode::Revolution_Bytes);
    decode::Cells_Read Read;
};

Decoded Decode(decode::Pll& pll, const std::vector<uint32_t>& flux) {
    Decoded d;
    d.Read = pll.Decode(flux, d.Bytes);
    return d;
}

// The cells a PLL gives back of one revolution's flux: the track's, up to its last one
// (after which the revolution has no transition to end a cell).
int Cells_Differing(const Cells& cells, const Decoded& d) {
    uint32_t end = cells.Bit_Count;
    while (end > 0 && !cells.Get(end - 1))
        --end;
    if (d.Read.Cell_Count != end)
        return -1;
    int differing = 0;
    for (uint32_t i = 0; i < end; ++i)
        differing += cells.Get(i) != ((d.Bytes[i / 8] >> (7 - i % 8)) & 1);
    return differing;
}

TEST(Pll, GivesBackTheCellsOfTheirFlux) {
    struct Case {
        const char* Name;
        Flux_Options Flux;
        double Nominal_Ns;
        bool Apple = false;
    };
    const Case cases[] = {
        {"300 rpm, 25 ns ticks", {}, decode::Mfm_Cell_Ns},
        {"a 360 rpm drive", {.Rpm = 360}, decode::Mfm_360_Rpm_Cell_Ns},
        {"the jitter of a worn disk", {.Jitter = 0.08, .Seed = 7}, decode::Mfm_Cell_Ns},
        {"the speed swinging by 6 %", {.Wobble = 0.06, .Wobble_Turns = 3}, decode::Mfm_Cell_Ns},
        {"a drive 8 % slow, with jitter", {.Rpm = 276, .Jitter = 0.05}, decode::Mfm_Cell_Ns},
        {"a drive 8 % fast", {.Rpm = 324}, decode::Mfm_Cell_Ns},
        {"KryoFlux's sample clock", {.Tick_Ns = 1e9 / 24027428.5714}, decode::Mfm_Cell_Ns},
        {"nanoseconds", {.Tick_Ns = 1, .Jitter = 0.05}, decode::Mfm_Cell_Ns},
        {"an Apple II disk, 125 ns ticks",
         {.Cell_Ns = decode::Gcr_Cell_Ns, .Tick_Ns = 125, .Jitter = 0.05},
         decode::Gcr_Cell_Ns,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Cells cells = c.Apple ? Apple_Track_Cells() : Pc_Track_Cells();
        const auto flux = encoders::Flux_Of({cells}, c.Flux);
        decode::Pll pll(c.Nominal_Ns, c.Flux.Tick_Ns);
        ASSERT_TRUE(pll.Usable());
        EXPECT_EQ(Cells_Differing(cells, Decode(pll, flux[0])), 0);
    }
}

TEST(Pll, FollowsTheSpeedOnlyWithinATenthOfTheNominal) {
    const Cells cells = Pc_Track_Cells();
    // A 360 rpm drive's cells are a sixth shorter than a 300 rpm one's: the loop that
    // expects the latter cannot follow them, and the cell for the revolution's length is
    // the one to take.
    const auto flux = encoders::Flux_Of({cells}, {.Rpm = 360});
    decode::Pll wrong(decode::Mfm_Cell_Ns, 25);
    EXPECT_NE(Cells_Differing(cells, Decode(wrong, flux[0])), 0);
    EXPECT_NEAR(wrong.Cell_Ns(), 0.9 * decode::Mfm_Cell_Ns, 1);
    EXPECT_EQ(decode::Mfm_Cell_For_Revolution(166'666'667), decode::Mfm_360_Rpm_Cell_Ns);
    EXPECT_EQ(decode::Mfm_Cell_For_Revolution(200'000'000), decode::Mfm_Cell_Ns);
    EXPECT_EQ(decode::Mfm_Cell_For_Revolution(0), decode::Mfm_Cell_Ns);

    // Within the range it measures the cells as they are.
    decode::Pll slow(decode::Mfm_Cell_Ns, 25);
    Decode(slow, encoders::Flux_Of({cells}, {.Rpm = 290})[0]);
    EXPECT_NEAR(slow.Cell_Ns(), 2000.0 * 300 / 290, 10);
}

TEST(Pll, GoesOnFromOneRevolutionToTheNext) {
    const Cells cells = Pc_Track_Cells();
    const auto flux = encoders::Flux_Of({cells, cells}, {.Rpm = 310, .Jitter = 0.05});
    decode::Pll pll(decode::Mfm_Cell_Ns, 25);
    Decode(pll, flux[0]);
    const double locked = pll.Cell_Ns();
    EXPECT_NEAR(locked, 2000.0 * 300 / 310, 10);
    // The second revolution starts with the cells after the first one's last transition.
    const Decoded second = Decode(pll, flux[1]);
    uint32_t trailing = 0;
    while (!cells.Get(cells.Bit_Count - 1 - trailing))
        ++trailing;
    int differing = 0;
    for (uint32_t i = 0; i + trailing < second.Read.Cell_Count && i < cells.Bit_Count; ++i)
        differing +=
            cells.Get(i) != ((second.Bytes[(i + trailing) / 8] >> (7 - (i + trailing) % 8)) & 1);
    EXPECT_EQ(differing, 0);
    pll.Reset();
    EXPECT_NEAR(pll.Cell_Ns(), decode::Mfm_Cell_Ns, 0.01);
}

TEST(Pll, ReadsScpsSixteenBitFluxAsItsIntervals) {
    // Intervals past 65535 ticks are kept behind a 0 for each 65536 more, also at the end.
    std::vector<uint32_t> intervals = encoders::Flux_Of({Pc_Track_Cells()}, {})[0];
    intervals.insert(intervals.begin() + 1000, {200000, 65537, 65535, 131072 + 80});
    intervals.push_back(65536 * 3 + 5);
    std::vector<uint8_t> scp = encoders::Big_Endian_16(intervals);
    ASSERT_EQ(scp[2000 + 0], 0);  // the first long one begins with its zeros
    decode::Pll a(decode::Mfm_Cell_Ns, 25), b(decode::Mfm_Cell_Ns, 25);
    const Decoded from_32 = Decode(a, intervals);
    Decoded from_16;
    from_16.Read = b.Decode_Big_Endian_16(scp, from_16.Bytes);
    EXPECT_EQ(from_16.Read.Cell_Count, from_32.Read.Cell_Count);
    EXPECT_EQ(from_16.Read.Cells_Lost, from_32.Read.Cells_Lost);
    EXPECT_EQ(from_16.Bytes, from_32.Bytes);
    // An odd byte at the end is no interval.
    scp.push_back(0x55);
    b.Reset();
    EXPECT_EQ(b.Decode_Big_Endian_16(scp, from_16.Bytes).Cell_Count, from_32.Read.Cell_Count);
}

TEST(Pll, StaysBoundedOnFluxThatIsNoDisk) {
    decode::Pll pll(decode::Mfm_Cell_Ns, 25);
    std::vector<uint8_t> small(16);
    // Nothing, no time at all, and an endless gap: no cell, or as many as the buffer holds.
    EXPECT_EQ(pll.Decode({}, small).Cell_Count, 0u);
    EXPECT_EQ(pll.Decode(std::vector<uint32_t>(1000, 0), small).Cell_Count, 0u);
    const std::vector<uint32_t> endless(4, UINT32_MAX);
    const decode::Cells_Read gap = pll.Decode(endless, small);
    EXPECT_EQ(gap.Cell_Count, 128u);
    EXPECT_NEAR(static_cast<double>(gap.Cell_Count + gap.Cells_Lost), 4.0 * UINT32_MAX / 80, 2);
    // A spike closer than half a cell to the last transition ends no cell: its time goes
    // on to the next.
    std::vector<uint8_t> room(decode::Revolution_Bytes);
    pll.Reset();
    const decode::Cells_Read clean = pll.Decode(std::vector<uint32_t>{160, 240, 160}, room);
    const uint8_t clean_cells = room[0];
    pll.Reset();
    const decode::Cells_Read spiked = pll.Decode(std::vector<uint32_t>{160, 3, 237, 160}, room);
    EXPECT_EQ(spiked.Cell_Count, clean.Cell_Count);
    EXPECT_EQ(room[0], clean_cells);
    EXPECT_EQ(clean_cells, 0b01001010);
    // A clock too coarse for the cells serves no loop.
    decode::Pll coarse(decode::Mfm_Cell_Ns, 500);
    EXPECT_FALSE(coarse.Usable());
    EXPECT_EQ(coarse.Decode(std::vector<uint32_t>(100, 8), room).Cell_Count, 0u);
}

}  // namespace
