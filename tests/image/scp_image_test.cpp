// SuperCard Pro flux images: a PC floppy's volume read back through the PLL, the decoder and
// the merge of its revolutions, each track only when it is reached; the writers' quirks; and
// the damage a reader must report, never crash on.
#include <gtest/gtest.h>

#include <algorithm>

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

namespace {

// The demo's files lie on the first seven cylinders of side 0: enough flux for most tests,
// of one revolution unless told.
std::vector<encoders::Track_Flux> Few_Tracks(encoders::Disk_Flux_Options o = {.Revolutions = 1}) {
    o.Cylinders = 8;
    return Demo_Flux(o);
}

// Whether the volume opened, verified, and its files' blocks read as the builder wrote them.
void Expect_Demo_Files(Opened& opened) {
    ASSERT_NE(opened.Volume.Disk(), nullptr) << opened.Volume.Error;
    EXPECT_TRUE(opened.Volume.Shape.Verified);
    std::vector<uint8_t> blocks;
    EXPECT_EQ(opened.Unreadable_Blocks(0, 49, &blocks), 0);
    EXPECT_EQ(blocks, flux_test::Demo_Blocks(0, 49));
}

TEST(Scp_Image, Reads_What_The_Tools_Write) {
    struct Case {
        const char* What;
        Scp_Options Options;
        encoders::Disk_Flux_Options Flux;
        int Image_Track_Of_Cylinder_2;  // of side 0
    };
    const Case cases[] = {
        {"a table that ends early", {.Table_Entries = 16}, {.Revolutions = 1}, 4},
        {"side 0 alone", {.Heads = 1}, {.Revolutions = 1}, 4},
        {"side 0 alone, its tracks numbered by cylinder",
         {.Heads = 1, .Legacy_Numbers = true},
         {.Revolutions = 1},
         2},
        {"a first revolution not cued at the index",
         {.Flags = 0x02, .Partial_First = true},
         {.Revolutions = 2},
         4},
        {"ticks of 50 ns",
         {.Resolution = 1},
         {.Flux = {.Tick_Ns = 50, .Jitter = 0.04}, .Revolutions = 1},
         4},
        {"a 360 rpm drive",
         {.Flags = 0x01 | 0x04},
         {.Flux = {.Rpm = 360, .Jitter = 0.04}, .Revolutions = 1},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<encoders::Track_Flux> flux = Few_Tracks(c.Flux);
        if (c.Options.Heads == 1)
            std::erase_if(flux, [](const encoders::Track_Flux& t) { return t.Head == 1; });
        Opened scp("disk.scp", encoders::Write_Scp(flux, c.Options));
        Expect_Demo_Files(scp);
        ASSERT_NE(scp.Map(), nullptr);
        const image::Track_Facts* facts = scp.Map()->Facts_Of_Track(2, 0);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->Image_Track, c.Image_Track_Of_Cylinder_2);
        EXPECT_EQ(facts->Revolutions, c.Flux.Revolutions == 2 ? 2 : 1);
        EXPECT_NEAR(facts->Rpm, c.Flux.Flux.Rpm, 2);
        EXPECT_NEAR(facts->Data_Rate_Kbps, 250 * c.Flux.Flux.Rpm / 300, 3);
        EXPECT_TRUE(scp.Volume.Notes.empty()) << scp.Volume.Notes[0];
    }
}

// A 40-track disk read in an 80-track drive without double stepping: its cylinder c on the
// drive's track 2c, the tracks between reading the edge of one of them.
TEST(Scp_Image, Reads_A_40_Track_Disk_Read_On_Every_Track_Of_An_80_Track_Drive) {
    std::vector<encoders::Track_Flux> single_stepped;
    for (const encoders::Track_Flux& t : Demo_Flux({.Revolutions = 1})) {
        for (int k = 0; k < 2; ++k) {
            single_stepped.push_back(t);
            single_stepped.back().Cylinder = t.Cylinder * 2 + k;
        }
    }
    Opened scp("disk.scp", encoders::Write_Scp(single_stepped));
    Expect_Demo_Files(scp);
    EXPECT_EQ(scp.Map()->Facts_Of_Track(2, 0)->Image_Track, 8);
    EXPECT_TRUE(scp.Map()->Facts_Of_Track(2, 0)->Oddities.empty());
}

TEST(Scp_Image, Reports_Each_Sector_As_Its_Revolutions_Read_It_And_What_A_Track_Holds_Beside) {
    const auto damage = [](int cylinder, int head, encoders::Mfm_Track& track) {
        if (cylinder != 1 || head != 0)
            return;
        track.Sectors[1].Deleted = true;            // sector 2
        track.Sectors[2].Weak_Revolutions = 0b001;  // sector 3: good from revolution 2
        track.Sectors[4].Weak_Revolutions = 0b111;  // sector 5: never good
        track.Sectors[6].No_Id = true;              // sector 7: its data alone
        encoders::Mfm_Sector ninth = track.Sectors[7];
        ninth.Address.Sector = 9;
        track.Sectors.push_back(ninth);
        track.Gap3_Bytes = 40;
    };
    Opened scp("worn.scp", encoders::Write_Scp(Few_Tracks({.Revolutions = 3, .Damage = damage})));
    ASSERT_NE(scp.Volume.Disk(), nullptr) << scp.Volume.Error;
    auto& map = *scp.Volume.Image.Sectors;
    uint8_t sector[512];
    struct Expected {
        int Sector;
        image::Sector_State State;
        uint8_t Status;
        uint8_t Good_Read;
        bool Deleted;
    };
    using image::Sector_State;
    const Expected expected[] = {
        {1, Sector_State::Read, 0x00, 1, false},      {2, Sector_State::Read, 0x00, 1, true},
        {3, Sector_State::Recovered, 0x00, 2, false}, {5, Sector_State::Bad, 0x10, 0, false},
        {7, Sector_State::Missing, 0x04, 0, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.Sector);
        const image::Sector_Record r = map.Read({1, 0, e.Sector}, sector);
        EXPECT_EQ(r.State, e.State);
        EXPECT_EQ(r.Status, e.Status);
        EXPECT_EQ(r.Good_Read, e.Good_Read);
        EXPECT_EQ(r.Deleted, e.Deleted);
        EXPECT_EQ(r.Reads, 3);
    }
    const image::Track_Facts* facts = map.Facts_Of_Track(1, 0);
    ASSERT_NE(facts, nullptr);
    std::vector<decode::Finding> kinds;
    for (const decode::Track_Finding& f : facts->Oddities)
        kinds.push_back(f.Kind);
    // Data without an id is found on each revolution.
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    EXPECT_EQ(kinds, (std::vector<decode::Finding>{decode::Finding::Missing_Sector,
                                                   decode::Finding::Unexpected_Sector,
                                                   decode::Finding::Orphan_Data}));
    ASSERT_EQ(facts->Deleted.size(), 1u);
    EXPECT_EQ(facts->Deleted[0].Sector, 2);
    EXPECT_TRUE(map.Facts_Of_Track(2, 0) == nullptr || map.Facts_Of_Track(2, 0)->Oddities.empty());
}

}  // namespace

namespace {

std::vector<uint8_t> Zero_Table(std::vector<uint8_t> bytes) {
    std::fill(bytes.begin() + 16, bytes.begin() + 0x2B0, 0);
    return bytes;
}

// An image that cannot be read is refused with one line that names the file and the cause.
TEST(Scp_Image, Refuses_What_Holds_No_Disk_With_One_Line) {
    const std::vector<uint8_t> sound = encoders::Write_Scp(Few_Tracks());
    const auto with = [&](std::size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = sound;
        bytes[at] = value;
        return bytes;
    };
    // Flux of noise: intervals of any length, no track in it.
    std::vector<encoders::Track_Flux> noise = Few_Tracks();
    uint32_t x = 1;
    for (auto& track : noise) {
        for (uint32_t& t : track.Revolutions[0]) {
            x = x * 1103515245 + 12345;
            t = 40 + (x >> 16) % 400;
        }
    }
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        const char* Says;
    };
    const Case cases[] = {
        {"cut within its table",
         {sound.begin(), sound.begin() + 100},
         "it ends within its table of tracks"},
        {"no revolutions", with(5, 0), "holds no revolution"},
        {"8-bit flux", with(9, 8), "of 8-bit flux, which psconv does not read"},
        {"cut at its table's end",
         {sound.begin(), sound.begin() + 0x2B0},
         "cut short: every track its table names lies past its end (byte 688)"},
        {"no tracks", Zero_Table(sound), "holds no track"},
        {"flux of noise", encoders::Write_Scp(noise),
         "nothing on it decodes as IBM MFM sectors (a PC floppy's): 11 tracks looked at, not one "
         "sector found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        flux_test::Expect_Refused("bad.scp", c.Bytes, "", c.Says);
    }
}

// Damage that leaves something to read is said once, and what is there is read.
TEST(Scp_Image, Reads_What_A_Damaged_File_Holds_And_Says_What_Is_Amiss) {
    const std::vector<uint8_t> sound = encoders::Write_Scp(Few_Tracks());
    {
        SCOPED_TRACE("a wrong checksum");
        Opened scp("sum.scp", encoders::Write_Scp(Few_Tracks(), {.Wrong_Checksum = true}));
        Expect_Demo_Files(scp);
        ASSERT_EQ(scp.Volume.Notes.size(), 1u);
        EXPECT_NE(scp.Volume.Notes[0].find("sum.scp: its checksum is "), std::string::npos);
        EXPECT_NE(scp.Volume.Notes[0].find("changed or damaged since it was written; read on"),
                  std::string::npos);
    }
    {
        // Cut within cylinder 7 (the last written): the tracks before it are whole.
        SCOPED_TRACE("cut short");
        std::vector<uint8_t> cut(sound.begin(), sound.end() - 30000);
        Opened scp("cut.scp", cut);
        Expect_Demo_Files(scp);
        uint8_t sector[512];
        auto& map = *scp.Volume.Image.Sectors;
        EXPECT_NE(map.Read({7, 1, 8}, sector).Status, 0x00);
        const image::Track_Facts* facts = map.Facts_Of_Track(7, 1);
        ASSERT_NE(facts, nullptr);
        ASSERT_EQ(facts->Faults.size(), 1u);
        EXPECT_NE(facts->Faults[0].find("run past the end of the file"), std::string::npos)
            << facts->Faults[0];
    }
    {
        SCOPED_TRACE("a table that points at no track");
        std::vector<uint8_t> bytes = sound;
        bytes[16 + 4 * 3] += 7;  // track 3 (cylinder 1, side 1)
        Opened scp("moved.scp", bytes);
        Expect_Demo_Files(scp);
        uint8_t sector[512];
        scp.Volume.Image.Sectors->Read({1, 1, 1}, sector);
        const image::Track_Facts* facts = scp.Volume.Image.Sectors->Facts_Of_Track(1, 1);
        ASSERT_NE(facts, nullptr);
        ASSERT_EQ(facts->Faults.size(), 1u);
        EXPECT_NE(facts->Faults[0].find("which holds no header of this track"), std::string::npos);
        EXPECT_EQ(facts->Revolutions, 0);
    }
}

}  // namespace
