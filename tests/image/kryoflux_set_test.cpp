// Sets of KryoFlux stream files: the PC floppy's volume read from a directory of them or
// from any one of them, each file read when its track is; a set that lacks files, streams
// whose positions disagree or that end badly, another sample clock; and what is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "encoders/kryoflux_writer.h"
#include "flux_fixtures.h"
#include "image/formats.h"

namespace {

using encoders::Stream_Options;

// The demo floppy's first eight cylinders as a set of streams of two revolutions each, at the
// sample clock (and so in the ticks) given.
std::map<std::string, std::vector<uint8_t>> Demo_Set(const Stream_Options& o = {}) {
    encoders::Disk_Flux_Options flux{
        .Flux = {.Tick_Ns = 1e9 / o.Sample_Hz, .Jitter = 0.04}, .Revolutions = 2, .Cylinders = 8};
    return encoders::Write_Stream_Set(encoders::Pc_Floppy_Flux(flux_test::Demo_Raw(), flux), o);
}

// A set written into a directory of its own, opened (the directory, or one of its files).
struct Set {
    test_support::Temp_Dir Dir;
    volume::Opened_Volume Volume;
    explicit Set(const std::map<std::string, std::vector<uint8_t>>& files) {
        std::filesystem::create_directory(Dir.File("disk"));
        for (const auto& [name, bytes] : files)
            test_support::Write_Host_File(Dir.File("disk/" + name), bytes);
    }
    Set& Open(const std::string& given,
              image::Image_Format format = image::Image_Format::Automatic) {
        image::Image_Options options;
        options.Format = format;
        Volume = volume::Open_Volume(Dir.File(given), options, true);
        return *this;
    }
    const image::Sector_Map& Map() const { return *Volume.Image.Sectors; }
    int Unreadable_Blocks(int32_t first, int32_t last, std::vector<uint8_t>* bytes = nullptr) {
        return flux_test::Unreadable_Blocks(Volume, first, last, bytes);
    }
};

TEST(Kryoflux_Set, Reads_The_Volume_From_Its_Directory_Or_Any_Of_Its_Files) {
    const auto files = Demo_Set();
    for (const char* given : {"disk", "disk/track03.1.raw", "disk/track00.0.raw"}) {
        SCOPED_TRACE(given);
        Set set(files);
        set.Open(given);
        ASSERT_NE(set.Volume.Disk(), nullptr) << set.Volume.Error;
        EXPECT_EQ(set.Volume.Image.Recorded_Format, image::Image_Format::Kryoflux);
        EXPECT_TRUE(set.Volume.Shape.Verified);
        EXPECT_TRUE(set.Volume.Notes.empty());
        std::vector<uint8_t> blocks;
        EXPECT_EQ(set.Unreadable_Blocks(0, 49, &blocks), 0);
        EXPECT_EQ(blocks, flux_test::Demo_Blocks(0, 49));
        const image::Track_Facts* facts = set.Map().Facts_Of_Track(2, 0);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->Revolutions, 2);
        EXPECT_EQ(facts->Image_Track, 4);
        EXPECT_NEAR(facts->Rpm, 300, 1);
        EXPECT_NEAR(facts->Data_Rate_Kbps, 250, 3);
        EXPECT_TRUE(facts->Faults.empty());
    }
    Set set(files);
    set.Open("disk", image::Image_Format::Kryoflux);
    EXPECT_NE(set.Volume.Disk(), nullptr) << set.Volume.Error;
}

TEST(Kryoflux_Set, Reads_Streams_As_DTC_Writes_Them_And_Reports_Their_Faults) {
    struct Case {
        const char* What;
        Stream_Options Options;
        const char* Fault;  // of every track, or none
    };
    const Case cases[] = {
        {"another sample clock", {.Sample_Hz = 2 * encoders::Kryoflux_Sample_Hz}, nullptr},
        {"no KFInfo", {.Info = false}, nullptr},
        {"bytes lost",
         {.Lost_After = 30000, .Lost_Bytes = 4},
         "bytes of stream came before it: bytes were lost between the board and the "
         "file"},
        {"a buffering problem",
         {.End_Result = 1},
         "its stream ends with the board's report of a buffering problem: flux was lost"},
        {"overflows without end", {.Overflows = 200000}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Set set(Demo_Set(c.Options));
        set.Open("disk");
        ASSERT_NE(set.Volume.Disk(), nullptr) << set.Volume.Error;
        EXPECT_EQ(set.Unreadable_Blocks(0, 49), 0);
        const image::Track_Facts* facts = set.Map().Facts_Of_Track(1, 0);
        ASSERT_NE(facts, nullptr);
        EXPECT_EQ(facts->Revolutions, 2);
        EXPECT_NEAR(facts->Rpm, 300, 1);
        if (c.Fault == nullptr) {
            EXPECT_TRUE(facts->Faults.empty()) << facts->Faults[0];
        } else {
            ASSERT_FALSE(facts->Faults.empty());
            EXPECT_NE(facts->Faults[0].find(c.Fault), std::string::npos) << facts->Faults[0];
        }
    }
}

TEST(Kryoflux_Set, Names_The_Files_A_Set_Lacks_And_Reads_The_Rest) {
    auto files = Demo_Set();
    files.erase("track02.0.raw");
    files.erase("track05.1.raw");
    // A stream cut within its last block.
    auto& cut = files["track06.1.raw"];
    cut.resize(cut.size() - 6);
    Set set(files);
    set.Open("disk/track00.0.raw");
    ASSERT_NE(set.Volume.Disk(), nullptr) << set.Volume.Error;
    ASSERT_EQ(set.Volume.Notes.size(), 1u);
    EXPECT_TRUE(set.Volume.Notes[0].ends_with(
        "track00.0.raw: the set lacks 2 stream files: track02.0.raw, track05.1.raw; their tracks "
        "do not read"))
        << set.Volume.Notes[0];
    EXPECT_EQ(set.Unreadable_Blocks(16, 23), 8);
    EXPECT_EQ(set.Unreadable_Blocks(24, 49), 0);
    EXPECT_EQ(set.Map().Facts_Of_Track(2, 0)->Faults,
              std::vector<std::string>{"the set has no stream file of this track"});
    uint8_t sector[512];
    EXPECT_EQ(set.Volume.Image.Sectors->Read({6, 1, 1}, sector).Status, 0);
    const auto& faults = set.Map().Facts_Of_Track(6, 1)->Faults;
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("it is cut short, or holds a block no stream holds, at byte "),
              std::string::npos);
}

TEST(Kryoflux_Set, Refuses_A_Directory_Without_Streams) {
    Set set({{"notes.txt", {'h', 'i'}}});
    set.Open("disk");
    EXPECT_EQ(set.Volume.Error, set.Dir.File("disk") + ": is a directory, not a disk image");
    set.Open("disk", image::Image_Format::Kryoflux);
    EXPECT_EQ(set.Volume.Error, set.Dir.File("disk") +
                                    ": expected a directory of KryoFlux stream files "
                                    "(trackCC.H.raw), but it holds none");
}

}  // namespace
