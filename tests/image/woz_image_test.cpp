// WOZ images of Apple II disks: a p-System volume written as the bits of a 16-sector disk
// (WOZ 1, WOZ 2, and 2.1's flux tracks) read back through the Apple layout; the real samples,
// one against its sector image and two damaged captures read to their end; what is refused
// by name, and what is said and read on.
#include <gtest/gtest.h>

#include <algorithm>

#include "decode/pll.h"
#include "encoders/disk_tracks.h"
#include "encoders/woz_writer.h"
#include "flux_fixtures.h"
#include "image/block_orders.h"
#include "image/formats.h"

namespace {

using encoders::Woz_Options;
using flux_test::Opened;

#define NEED_SAMPLE(missing)                           \
    if (const std::string why = missing; !why.empty()) \
    GTEST_SKIP() << why

// A 280-block volume (an Apple disk's) as the builder writes it, and its disk's tracks.
const builder::Volume_Builder& Apple_Volume() {
    static const builder::Volume_Builder volume = builder::Demo_Volume(280);
    return volume;
}
std::vector<encoders::Cells> Apple_Bits(std::span<const uint8_t> dos_order) {
    return encoders::Apple_Disk_Bits(dos_order);
}
std::vector<encoders::Cells> Apple_Bits() {
    return Apple_Bits(Apple_Volume().Raw_Image(builder::Block_Order::Dos_33));
}

// Each track's flux as WOZ 2.1 keeps it, in 125 ns ticks.
std::vector<std::vector<uint8_t>> Flux_Tracks(const std::vector<encoders::Cells>& bits) {
    const auto flux = encoders::Flux_Of_Bits(
        bits, {.Flux = {.Cell_Ns = decode::Gcr_Cell_Ns, .Tick_Ns = 125, .Jitter = 0.04},
               .Revolutions = 1});
    std::vector<std::vector<uint8_t>> tracks;
    for (const auto& t : flux)
        tracks.push_back(encoders::Woz_Flux(t.Revolutions[0]));
    return tracks;
}

TEST(Woz_Image, Reads_A_P_System_Volume_Of_Every_Version) {
    const std::vector<encoders::Cells> bits = Apple_Bits();
    const std::vector<uint8_t> blocks = Apple_Volume().Logical_Blocks();
    struct Case {
        const char* What;
        Woz_Options Options;
        double Data_Rate;
    };
    const Case cases[] = {
        {"WOZ 1", {.Version = 1}, 250},
        {"WOZ 2", {}, 250},
        {"WOZ 2.1, flux tracks", {.Flux_Tracks = Flux_Tracks(bits)}, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Opened woz("disk.woz", encoders::Write_Woz(bits, c.Options));
        ASSERT_NE(woz.Volume.Disk(), nullptr) << woz.Volume.Error;
        EXPECT_EQ(woz.Volume.Image.Recorded_Format, image::Image_Format::Woz);
        EXPECT_EQ(woz.Volume.Shape.Reading.Layout(), image::Block_Layout::Apple_16);
        EXPECT_TRUE(woz.Volume.Shape.Verified);
        EXPECT_TRUE(woz.Volume.Notes.empty());
        std::vector<uint8_t> read;
        EXPECT_EQ(woz.Unreadable_Blocks(0, 279, &read), 0);
        EXPECT_TRUE(read == blocks);
        const image::Track_Facts* facts = woz.Map()->Facts_Of_Track(20, 0);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->Image_Track, 20);
        EXPECT_EQ(facts->Revolutions, 1);
        EXPECT_NEAR(facts->Data_Rate_Kbps, c.Data_Rate, 3);
        EXPECT_TRUE(facts->Oddities.empty());
        // Flux gathers at 4, 8 and 12 us; a bitstream has none to tell.
        EXPECT_EQ(facts->Peaks.size(), c.Options.Flux_Tracks.empty() ? 0u : 3u);
    }
}

TEST(Woz_Image, Reads_A_Real_Volume_Written_As_A_Disk) {
    NEED_SAMPLE(test_support::Missing_Real_Volume("pascal-blank.do.gz"));
    const std::vector<uint8_t> disk = test_support::Real_Volume("pascal-blank.do.gz");
    Opened woz("blank.woz", encoders::Write_Woz(Apple_Bits(disk)));
    ASSERT_NE(woz.Volume.Disk(), nullptr) << woz.Volume.Error;
    std::vector<uint8_t> read;
    EXPECT_EQ(woz.Unreadable_Blocks(0, 279, &read), 0);
    image::Opened_Image raw = image::Raw_Image_Of(disk, "blank.do");
    uint8_t block[512];
    auto blocks = image::Open_Reading(raw, {false, image::Block_Order::Dos_33});
    for (int b = 0; b < 280; ++b) {
        ASSERT_EQ(blocks->Read_Block(b, block), 0);
        ASSERT_TRUE(std::equal(block, block + 512, read.begin() + b * 512)) << "block " << b;
    }
}

// The samples no one here wrote: an emulator's WOZ against its sector image, and two real
// captures with damage, read to their last track.
TEST(Woz_Image, Reads_The_Real_Samples) {
    NEED_SAMPLE(test_support::Missing_Flux_Sample("dos33-bigfiles.woz.gz"));
    NEED_SAMPLE(test_support::Missing_Flux_Sample("dos33-bigfiles.do.gz"));
    NEED_SAMPLE(test_support::Missing_Flux_Sample("visicalc-capture.woz.gz"));
    NEED_SAMPLE(test_support::Missing_Flux_Sample("zork1-capture.woz.gz"));
    const std::vector<uint8_t> sectors = test_support::Flux_Sample("dos33-bigfiles.do.gz");
    struct Read_Count {
        int Readable = 0, Unreadable = 0, Same = 0;
        bool Thirteen_Sector_Track_0 = false;
    };
    const auto read_all = [&](const std::string& sample) {
        test_support::Temp_Dir dir;
        test_support::Write_Host_File(dir.File("disk.woz"), test_support::Flux_Sample(sample));
        image::Opened_Image opened =
            image::Open_Image(dir.File("disk.woz"), image::Image_Format::Automatic);
        EXPECT_NE(opened.Sectors, nullptr) << opened.Error;
        Read_Count count;
        if (!opened.Sectors)
            return count;
        EXPECT_TRUE(opened.Notes.empty());
        uint8_t sector[256];
        for (int t = 0; t < 35; ++t) {
            for (int s = 0; s < 16; ++s) {
                const bool good = opened.Sectors->Read({t, 0, s}, sector).Status == 0;
                ++(good ? count.Readable : count.Unreadable);
                const int64_t at = image::Offset_In_Image(image::Block_Order::Dos_33, {t, 0, s});
                count.Same += good && std::equal(sector, sector + 256, sectors.begin() + at);
            }
        }
        for (const auto& f : opened.Sectors->Facts_Of_Track(0, 0)->Oddities)
            count.Thirteen_Sector_Track_0 |= f.Kind == decode::Finding::Thirteen_Sector;
        return count;
    };
    // Tracks 3 to 34 agree with the sector image but in one byte of one sector (see
    // decode-notes.md); the boot tracks differ in a few.
    const Read_Count bigfiles = read_all("dos33-bigfiles.woz.gz");
    EXPECT_EQ(bigfiles.Readable, 35 * 16);
    EXPECT_GE(bigfiles.Same, 32 * 16 - 1);
    const Read_Count visicalc = read_all("visicalc-capture.woz.gz");
    EXPECT_TRUE(visicalc.Thirteen_Sector_Track_0);
    EXPECT_GE(visicalc.Readable, 18 * 16);
    EXPECT_GT(visicalc.Unreadable, 0);
    const Read_Count zork = read_all("zork1-capture.woz.gz");
    EXPECT_GT(zork.Readable, 16);
    EXPECT_GT(zork.Unreadable, 16);
}

// What is not a disk this program reads is refused by name, in one line.
TEST(Woz_Image, Refuses_What_It_Does_Not_Read_By_Name) {
    const std::vector<encoders::Cells> bits = Apple_Bits();
    std::vector<encoders::Cells> thirteen;
    for (int t = 0; t < 35; ++t) {
        encoders::Gcr_Track track;
        track.Track = static_cast<uint8_t>(t);
        track.Thirteen_Sector = true;
        for (int s = 0; s < 13; ++s)
            track.Sectors.push_back({.Physical = static_cast<uint8_t>(s)});
        thirteen.push_back(encoders::Encode_Gcr_Track(track));
    }
    std::vector<encoders::Cells> blank(35);
    for (auto& t : blank)
        t.Put(0, 32);
    const std::vector<uint8_t> sound = encoders::Write_Woz(bits);
    std::vector<uint8_t> no_tmap = sound;
    std::copy_n("TMAX", 4, no_tmap.begin() + 80);
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Says;
    };
    const Case cases[] = {
        {"a 13-sector disk, as INFO says", encoders::Write_Woz(bits, {.Boot_Format = 2}),
         "a 13-sector Apple II disk (DOS 3.2 and older, 5-and-3 encoding), which psconv does not "
         "read"},
        {"a 13-sector disk, as its tracks say", encoders::Write_Woz(thirteen, {.Version = 1}),
         "a 13-sector Apple II disk (DOS 3.2 and older, 5-and-3 encoding), which psconv does not "
         "read"},
        {"a 3.5-inch disk", encoders::Write_Woz(bits, {.Disk_Type = 2}),
         "of a 3.5-inch disk, which psconv does not read"},
        {"no TMAP", no_tmap, "that lacks its TMAP chunk"},
        {"nothing on it", encoders::Write_Woz(blank),
         "nothing on it decodes as Apple II GCR sectors: 6 tracks looked at, not one sector found"},
        {"cut within its header",
         {sound.begin(), sound.begin() + 10},
         "cut short within its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        flux_test::Expect_Refused("bad.woz", c.Bytes, "a WOZ bitstream image", c.Says);
    }
}

// A CRC that disagrees is said and the file read on; none is no fault; a file cut short
// gives what it holds.
TEST(Woz_Image, Says_What_Is_Amiss_And_Reads_On) {
    const std::vector<encoders::Cells> bits = Apple_Bits();
    {
        Opened woz("crc.woz", encoders::Write_Woz(bits, {.Wrong_Crc = true}));
        ASSERT_NE(woz.Volume.Disk(), nullptr) << woz.Volume.Error;
        EXPECT_EQ(woz.Unreadable_Blocks(0, 279), 0);
        ASSERT_EQ(woz.Volume.Notes.size(), 1u);
        EXPECT_NE(woz.Volume.Notes[0].find("crc.woz: its CRC-32 is "), std::string::npos);
        EXPECT_NE(woz.Volume.Notes[0].find(": changed or damaged since it was written; read on"),
                  std::string::npos);
    }
    {
        Opened woz("none.woz", encoders::Write_Woz(bits, {.No_Crc = true}));
        ASSERT_NE(woz.Volume.Disk(), nullptr) << woz.Volume.Error;
        EXPECT_TRUE(woz.Volume.Notes.empty());
    }
    {
        // Track 34's blocks are the last: without them, the volume's last blocks.
        const std::vector<uint8_t> sound = encoders::Write_Woz(bits, {.No_Crc = true});
        Opened woz("cut.woz", {sound.begin(), sound.end() - 4000});
        ASSERT_NE(woz.Volume.Disk(), nullptr) << woz.Volume.Error;
        EXPECT_EQ(woz.Unreadable_Blocks(0, 271), 0);
        EXPECT_GT(woz.Unreadable_Blocks(272, 279), 0);
        ASSERT_EQ(woz.Volume.Notes.size(), 1u);
        EXPECT_NE(woz.Volume.Notes[0].find("cut short: its last chunk runs past its end"),
                  std::string::npos);
        ASSERT_FALSE(woz.Map()->Facts_Of_Track(34, 0)->Faults.empty());
        EXPECT_EQ(woz.Map()->Facts_Of_Track(34, 0)->Faults[0],
                  "its blocks run past the end of the file");
    }
}

}  // namespace
