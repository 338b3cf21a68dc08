// A PC floppy's track through the whole chain a flux image takes: its flux over three
// revolutions, the PLL, the MFM decoder and the merge.

#include <gtest/gtest.h>

#include <random>

#include "decode/merge.h"
#include "decode/mfm.h"
#include "decode/pll.h"
#include "decode_support.h"
#include "encoders/flux_synth.h"
#include "encoders/mfm_encoder.h"

namespace {

using decode::Sector_Outcome;

constexpr int Revolutions = 3;

struct Track_Decode {
    std::unique_ptr<decode::Track_Read[]> Reads = decode_test::Reads(Revolutions);
    decode::Merged_Track Merged;

    void Run(const std::vector<std::vector<uint32_t>>& flux, const encoders::Flux_Options& o) {
        const double revolution_ns = 200e6 * 300 / o.Rpm;
        decode::Pll pll(decode::Mfm_Cell_For_Revolution(static_cast<uint64_t>(revolution_ns)),
                        o.Tick_Ns);
        std::vector<uint8_t> cells(decode::Revolution_Bytes);
        for (int r = 0; r < Revolutions; ++r) {
            const decode::Cells_Read got = pll.Decode(flux[r], cells);
            decode::Decode_Mfm({cells, got.Cell_Count, false}, Reads[r]);
        }
        decode::Merge_Reads({Reads.get(), Revolutions}, Merged);
    }
};

TEST(Flux_Track, GivesEachSectorAsTheBestOfItsRevolutions) {
    encoders::Mfm_Track track;
    for (uint8_t id = 1; id <= 8; ++id)
        track.Sectors.push_back(
            {.Address = {12, 0, id, 2}, .Bytes = decode_test::Sector_Bytes(id)});
    track.Sectors[1].Weak_Revolutions = 0b001;  // reads from the second revolution on
    track.Sectors[4].Weak_Revolutions = 0b111;  // never reads
    track.Sectors[6].Dropout = true;            // a scratch over its data field
    for (const encoders::Flux_Options& options :
         {encoders::Flux_Options{.Jitter = 0.06, .Wobble = 0.03, .Wobble_Turns = 2},
          encoders::Flux_Options{.Rpm = 360, .Tick_Ns = 1e9 / 24027428.5714, .Jitter = 0.06}}) {
        SCOPED_TRACE(options.Rpm);
        std::vector<encoders::Cells> cells;
        for (int r = 0; r < Revolutions; ++r)
            cells.push_back(encoders::Encode_Mfm_Track(track, r));
        Track_Decode d;
        d.Run(encoders::Flux_Of(cells, options), options);
        ASSERT_EQ(d.Merged.Sector_Count, 8);
        const Sector_Outcome expected[8] = {Sector_Outcome::Good,    Sector_Outcome::Recovered,
                                            Sector_Outcome::Good,    Sector_Outcome::Good,
                                            Sector_Outcome::Bad,     Sector_Outcome::Good,
                                            Sector_Outcome::No_Data, Sector_Outcome::Good};
        for (int i = 0; i < 8; ++i) {
            const decode::Merged_Sector& m = d.Merged.Sectors[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(m.Address, track.Sectors[i].Address);
            EXPECT_EQ(m.Outcome, expected[i]);
            EXPECT_EQ(m.Seen, 3);
            if (m.Readable()) {
                const auto bytes = decode::Kept_Bytes(m, {d.Reads.get(), Revolutions});
                EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), track.Sectors[i].Bytes);
            }
        }
        EXPECT_EQ(d.Merged.Sectors[1].Kept_Read, 1);
        EXPECT_EQ(d.Merged.Sectors[4].Good_Copies, 0);
    }
}

TEST(Flux_Track, DecodesNothingOfFluxThatIsNoTrack) {
    std::mt19937 random(5);
    std::uniform_int_distribution<uint32_t> ticks(1, 400);
    std::vector<std::vector<uint32_t>> noise(Revolutions);
    for (auto& revolution : noise)
        for (int i = 0; i < 40000; ++i)
            revolution.push_back(ticks(random));
    Track_Decode d;
    d.Run(noise, {});
    EXPECT_EQ(d.Merged.Sector_Count, 0);
}

}  // namespace
