// HFE images, versions 1 and 3: the PC floppy's volume read from their cells, a track
// whose sectors run round its end, version 3's weak bytes and skipped bits, an Apple disk at
// its own rate and at twice it; and what is refused by name.
#include <gtest/gtest.h>

#include "decode/pll.h"
#include "encoders/disk_tracks.h"
#include "encoders/hfe_writer.h"
#include "flux_fixtures.h"
#include "image/formats.h"

namespace {

using encoders::Hfe_Options;
using flux_test::Opened;

// The demo floppy's cylinders as cells, each track as change makes it.
std::vector<std::array<encoders::Cells, 2>> Demo_Cells(
    const std::function<void(int, int, encoders::Mfm_Track&)>& change = {}) {
    std::vector<std::array<encoders::Cells, 2>> cylinders(40);
    for (int c = 0; c < 40; ++c) {
        for (int h = 0; h < 2; ++h) {
            encoders::Mfm_Track track = encoders::Pc_Floppy_Track(flux_test::Demo_Raw(), c, h);
            if (change)
                change(c, h, track);
            cylinders[static_cast<std::size_t>(c)][static_cast<std::size_t>(h)] =
                encoders::Encode_Mfm_Track(track);
        }
    }
    return cylinders;
}

TEST(Hfe_Image, Reads_The_Volume_From_Its_Cells) {
    std::vector<std::array<encoders::Cells, 2>> cells =
        Demo_Cells([](int c, int h, encoders::Mfm_Track& track) {
            if (c == 2 && h == 0)
                track.Track_Cells = 99997;  // a last byte not whole: skipped bits in version 3
        });
    // Track 1 of side 0 as a drive wrote it from anywhere: its third sector runs round the
    // track's end.
    cells[1][0] = cells[1][0].Rotated(cells[1][0].Bit_Count - 9000);
    for (const int version : {1, 3}) {
        SCOPED_TRACE(version);
        Opened hfe("demo.hfe", encoders::Write_Hfe(cells, {.Version = version}));
        ASSERT_NE(hfe.Volume.Disk(), nullptr) << hfe.Volume.Error;
        EXPECT_EQ(hfe.Volume.Image.Recorded_Format, image::Image_Format::Hfe);
        EXPECT_TRUE(hfe.Volume.Shape.Verified);
        std::vector<uint8_t> blocks;
        EXPECT_EQ(hfe.Unreadable_Blocks(0, 639, &blocks), 0);
        EXPECT_TRUE(blocks == flux_test::Demo_Blocks(0, 639));
        const image::Track_Facts* facts = hfe.Map()->Facts_Of_Track(1, 0);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->Revolutions, 1);
        EXPECT_NEAR(facts->Data_Rate_Kbps, 250, 0.5);
        EXPECT_EQ(facts->Rpm, 0);
        EXPECT_TRUE(facts->Peaks.empty());
        EXPECT_TRUE(facts->Oddities.empty());
    }
}

TEST(Hfe_Image, Takes_A_Weak_Byte_Of_Version_3_For_A_Sector_That_Does_Not_Read) {
    // Sector 4 of cylinder 1, side 0, in the middle of its data.
    const std::vector<std::array<encoders::Cells, 2>> cells = Demo_Cells();
    Opened hfe("weak.hfe", encoders::Write_Hfe(
                               cells, {.Version = 3, .Weak = {{1, 0, 220 + 3 * 1290 + 400, 2}}}));
    ASSERT_NE(hfe.Volume.Disk(), nullptr) << hfe.Volume.Error;
    uint8_t sector[512];
    int bad = 0;
    for (int s = 1; s <= 8; ++s)
        bad += hfe.Volume.Image.Sectors->Read({1, 0, s}, sector).State == image::Sector_State::Bad;
    EXPECT_EQ(bad, 1);
}

// An Apple disk's GCR, in cells of its own 4 us and in cells of half that (a GCR bit as two
// cells, the one in the first), as HFE tools may keep it.
TEST(Hfe_Image, Reads_An_Apple_Disk_At_Its_Rate_Or_At_Twice_It) {
    const builder::Volume_Builder volume = builder::Demo_Volume(280);
    const std::vector<encoders::Cells> bits =
        encoders::Apple_Disk_Bits(volume.Raw_Image(builder::Block_Order::Dos_33));
    for (const bool doubled : {false, true}) {
        SCOPED_TRACE(doubled);
        std::vector<std::array<encoders::Cells, 2>> cylinders(bits.size());
        for (std::size_t t = 0; t < bits.size(); ++t) {
            if (!doubled) {
                cylinders[t][0] = bits[t];
                continue;
            }
            for (uint32_t i = 0; i < bits[t].Bit_Count; ++i)
                cylinders[t][0].Put(bits[t].Get(i) ? 0b10 : 0b00, 2);
        }
        Opened hfe(
            "apple.hfe",
            encoders::Write_Hfe(cylinders, {.Bit_Rate = static_cast<uint16_t>(doubled ? 250 : 125),
                                            .Encoding = 0x06,
                                            .Sides = 1}));
        ASSERT_NE(hfe.Volume.Disk(), nullptr) << hfe.Volume.Error;
        EXPECT_EQ(hfe.Volume.Shape.Reading.Layout(), image::Block_Layout::Apple_16);
        std::vector<uint8_t> blocks;
        EXPECT_EQ(hfe.Unreadable_Blocks(0, 279, &blocks), 0);
        EXPECT_TRUE(blocks == volume.Logical_Blocks());
        EXPECT_NEAR(hfe.Map()->Facts_Of_Track(5, 0)->Data_Rate_Kbps, 250, 5);
    }
}

TEST(Hfe_Image, Refuses_What_It_Does_Not_Read_By_Name) {
    const std::vector<uint8_t> sound = encoders::Write_Hfe(Demo_Cells());
    const auto with = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = sound;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Says;
    };
    const Case cases[] = {
        {"FM tracks", with(11, 0x02),
         "of FM tracks, which psconv does not read (only IBM MFM and Apple II GCR)"},
        {"three sides", with(10, 3), "of 3 sides, which no disk has"},
        {"no tracks", with(9, 0), "that holds no track"},
        {"its list past its end", with(19, 0x7F),
         "cut short: its list of 40 tracks, at byte 16646656, lies past its end"},
        {"cut in its header", {sound.begin(), sound.begin() + 12}, "cut short within its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        flux_test::Expect_Refused("bad.hfe", c.Bytes, "an HFE bitstream image", c.Says);
    }
}

}  // namespace
