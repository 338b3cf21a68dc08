// SuperCard Pro flux images: a PC floppy's volume read back through the PLL, the decoder and
// the merge of its revolutions, each track only when it is reached; the writers' quirks; and
// the damage a reader must report, never crash on.
#include <gtest/gtest.h>

#include "encoders/scp_writer.h"
#include "flux_fixtures.h"
#include "image/formats.h"

namespace {

using encoders::Scp_Options;
using flux_test::Opened;

// The demo volume's floppy as flux, the first Cylinders cylinders (its files lie on the
// first seven).
std::vector<encoders::Track_Flux> Demo_Flux(encoders::Disk_Flux_Options o = {}) {
    o.Flux.Jitter = o.Flux.Jitter == 0 ? 0.04 : o.Flux.Jitter;
    return encoders::Pc_Floppy_Flux(flux_test::Demo_Raw(), o);
}

TEST(Scp_Image, Reads_The_Volume_Decoding_Only_The_Tracks_It_Reaches) {
    Opened scp("demo.scp", encoders::Write_Scp(Demo_Flux({.Revolutions = 3})));
    ASSERT_NE(scp.Volume.Disk(), nullptr) << scp.Volume.Error;
    EXPECT_EQ(scp.Volume.Image.Recorded_Format, image::Image_Format::Scp);
    EXPECT_TRUE(scp.Volume.Shape.Verified);
    EXPECT_TRUE(scp.Volume.Notes.empty());
    // Opening the volume (its directory, its files' first blocks and text) reads the first
    // cylinders of side 0 and nothing else.
    const image::Track_Sector_Map* map = scp.Map();
    ASSERT_NE(map, nullptr);
    EXPECT_LE(map->Tracks_Made(), 7);
    for (int c = 0; c < 40; ++c)
        EXPECT_EQ(map->Facts_Of_Track(c, 1), nullptr) << "side 1, cylinder " << c;
    std::vector<uint8_t> blocks;
    EXPECT_EQ(scp.Unreadable_Blocks(0, 639, &blocks), 0);
    EXPECT_EQ(blocks, flux_test::Demo_Blocks(0, 639));
    EXPECT_EQ(map->Tracks_Made(), 80);
    const image::Track_Facts* facts = map->Facts_Of_Track(2, 0);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->Image_Track, 4);
    EXPECT_EQ(facts->Revolutions, 3);
    EXPECT_NEAR(facts->Rpm, 300, 1);
    EXPECT_NEAR(facts->Data_Rate_Kbps, 250, 3);
    ASSERT_EQ(facts->Peaks.size(), 3u);
    EXPECT_NEAR(facts->Peaks[0].Microseconds, 4, 0.1);
    EXPECT_NEAR(facts->Peaks[1].Microseconds, 6, 0.1);
    EXPECT_NEAR(facts->Peaks[2].Microseconds, 8, 0.1);
    EXPECT_TRUE(facts->Oddities.empty());
    EXPECT_TRUE(facts->Faults.empty());
}

}  // namespace
