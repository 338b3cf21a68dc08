#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "decode/gcr.h"
#include "decode/merge.h"
#include "decode/track_findings.h"
#include "decode_support.h"
#include "encoders/woz_tracks.h"
#include "image/block_orders.h"
#include "support/test_run.h"

namespace {

using decode::Data_Field;

// Skips the test when the sample is not beside the project.
#define NEED_SAMPLE(file)                                                                      \
    if (const std::string missing = test_support::Missing_Flux_Sample(file); !missing.empty()) \
    GTEST_SKIP() << missing

TEST(Real_Woz, GivesTheSectorsOfTheDiskItsSectorImageHolds) {
    NEED_SAMPLE("dos33-bigfiles.woz.gz");
    NEED_SAMPLE("dos33-bigfiles.do.gz");
    const std::vector<uint8_t> woz = test_support::Flux_Sample("dos33-bigfiles.woz.gz");
    const std::vector<uint8_t> do_image = test_support::Flux_Sample("dos33-bigfiles.do.gz");
    ASSERT_EQ(do_image.size(), 143360u);
    auto read = decode_test::Reads(1);
    // Tracks 0 to 2 (the boot tracks) differ between the two files in a few bytes.
    for (int track = 3; track <= 34; ++track) {
        SCOPED_TRACE(track);
        const auto bits = encoders::Woz2_Track(woz, track);
        ASSERT_TRUE(bits.has_value());
        decode::Decode_Gcr(bits->Stream(true), read[0]);
        ASSERT_EQ(read[0].Sector_Count, 16);
        std::array<bool, 16> seen{};
        for (const decode::Sector_Read* s = read[0].Sectors.data();
             s != read[0].Sectors.data() + 16; ++s) {
            ASSERT_LT(s->Address.Sector, 16);
            EXPECT_FALSE(seen[s->Address.Sector]);
            seen[s->Address.Sector] = true;
            // Where the image layer puts the physical sector in a DOS 3.3 order image: a
            // wrong skew there fails here too.
            const int64_t offset = image::Offset_In_Image(image::Block_Order::Dos_33,
                                                          {track, 0, int{s->Address.Sector}});
            ASSERT_GE(offset, 0);
            const int slot = static_cast<int>(offset / 256) % 16;
            EXPECT_EQ(s->Address.Cylinder, track);
            EXPECT_TRUE(s->Id_Good);
            ASSERT_EQ(s->Data, Data_Field::Good);
            const auto data = read[0].Data(*s);
            std::vector<uint8_t> expected(do_image.begin() + (track * 16 + slot) * 256,
                                          do_image.begin() + (track * 16 + slot + 1) * 256);
            // The one byte in which the two files differ beyond the boot tracks, in the
            // slack after a program's end: the bitstream's field holds 00 with a right
            // checksum, the sector image 44.
            if (track == 18 && slot == 12 && expected[243] == 0x44)
                expected[243] = 0x00;
            EXPECT_TRUE(std::equal(data.begin(), data.end(), expected.begin(), expected.end()))
                << "slot " << slot;
        }
    }
}

// What decoding every track of a capture found, summed.
struct Capture_Summary {
    int Tracks = 0, Readable = 0, Unreadable = 0;
    int Findings[8] = {};  // by decode::Finding
    int Thirteen_Sector_Tracks = 0;
};

Capture_Summary Summary_Of(const std::vector<uint8_t>& woz) {
    Capture_Summary sum;
    auto read = decode_test::Reads(1);
    decode::Merged_Track merged;
    decode::Track_Findings findings;
    for (int track = 0; track < 40; ++track) {
        const auto bits = encoders::Woz2_Track(woz, track);
        if (!bits)
            continue;
        ++sum.Tracks;
        decode::Decode_Gcr(bits->Stream(true), read[0]);
        decode::Merge_Reads({read.get(), 1}, merged);
        decode::Find_Track_Oddities({read.get(), 1}, merged,
                                    decode::Apple_16_Sector_Track(static_cast<uint8_t>(track)),
                                    findings);
        for (const decode::Merged_Sector& m : merged.All())
            ++(m.Readable() ? sum.Readable : sum.Unreadable);
        for (const decode::Track_Finding& f : findings.All())
            ++sum.Findings[static_cast<int>(f.Kind)];
        sum.Thirteen_Sector_Tracks += read[0].Thirteen_Sector_Ids > 0;
    }
    return sum;
}

TEST(Real_Woz, ReadsDamagedCapturesToTheEndAndReportsWhatDidNotRead) {
    NEED_SAMPLE("visicalc-capture.woz.gz");
    NEED_SAMPLE("zork1-capture.woz.gz");
    // A 13-sector original whose later tracks are 16-sector: its first track's address
    // fields are DOS 3.2's, and many tracks hold data fields with no address field that
    // this decoder takes.
    const Capture_Summary visicalc =
        Summary_Of(test_support::Flux_Sample("visicalc-capture.woz.gz"));
    EXPECT_EQ(visicalc.Tracks, 35);
    EXPECT_GE(visicalc.Thirteen_Sector_Tracks, 1);
    EXPECT_GE(visicalc.Readable, 16 * 18);
    EXPECT_GT(visicalc.Findings[static_cast<int>(decode::Finding::Missing_Sector)], 0);
    EXPECT_GT(visicalc.Findings[static_cast<int>(decode::Finding::Orphan_Data)], 0);
    // Every address field reads, but most tracks' data fields are not 6-and-2 ones.
    const Capture_Summary zork = Summary_Of(test_support::Flux_Sample("zork1-capture.woz.gz"));
    EXPECT_EQ(zork.Tracks, 35);
    EXPECT_EQ(zork.Readable + zork.Unreadable, 35 * 16);
    EXPECT_EQ(zork.Findings[static_cast<int>(decode::Finding::Missing_Sector)], 0);
    EXPECT_GT(zork.Readable, 16);
    EXPECT_GT(zork.Unreadable, 16);
    for (const auto* s : {&visicalc, &zork})
        std::printf("%d tracks: %d sectors read, %d not, %d missing, %d data fields alone\n",
                    s->Tracks, s->Readable, s->Unreadable,
                    s->Findings[static_cast<int>(decode::Finding::Missing_Sector)],
                    s->Findings[static_cast<int>(decode::Finding::Orphan_Data)]);
}

}  // namespace
