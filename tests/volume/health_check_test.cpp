// The health check: the volume's usage, the directory's problems each from a sound volume
// with one field broken, and the unreadable sectors and the files they lie in, through the
// in-memory disk that fails on demand.
#include "volume/health_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/disk/disk_source.h"
#include "support/test_run.h"
#include "volume/directory.h"
#include "volume/usage.h"

namespace {

using test_support::Test_Run;
using volume::Problem_Kind;

// Blocks 6-9, 10-13, 14-15 and 16-17; 18 to 639 free.
builder::Volume_Builder Four_Files() {
    builder::Volume_Builder v("HEALTH");
    v.Add_Text_File("A.TEXT", "one\n");
    v.Add_Text_File("B.TEXT", "two\n");
    v.Add_Data_File("C.SASU", 12, std::vector<uint8_t>(300, 1));
    v.Add_File("D.CODE", builder::Kind::Code, std::vector<uint8_t>(1000, 2));
    return v;
}

void Fail_Block(Test_Run& run, int block, uint8_t status, int times = -1) {
    const builder::Physical_Sector p = builder::Block_To_Sector(block);
    run.Disk.Fail(p.Track, p.Head, p.Sector, status, times);
}

TEST(Usage, Claims_Blocks_And_Finds_The_Gaps) {
    builder::Volume_Builder v = Four_Files();
    v.Entry_At(2).First_Block = 11;  // a gap at block 10
    v.Entry_At(4).End_Block = 700;   // runs past the end: claims up to 639 only
    Test_Run run(v);
    volume::Read_Directory(run.Volume);
    const volume::Volume_Usage usage = volume::Usage_Of(run.Volume);
    ASSERT_EQ(usage.Owner.size(), 640u);
    EXPECT_EQ(usage.Owner[0], volume::Boot_Block);
    EXPECT_EQ(usage.Owner[5], volume::Directory_Block);
    EXPECT_EQ(usage.Owner[9], 1);
    EXPECT_EQ(usage.Owner[10], volume::Free_Block);
    EXPECT_EQ(usage.Owner[639], 4);
    ASSERT_EQ(usage.Unused.size(), 1u);
    EXPECT_EQ(usage.Unused[0].First, 10);
    EXPECT_EQ(usage.Unused[0].Last, 10);
    EXPECT_EQ(usage.Free_Blocks, 1);
}

TEST(Health_Check, A_Sound_Volume_Is_Sound_And_Every_Block_Read_Once) {
    Test_Run run(Four_Files());
    const volume::Health_Report r = volume::Check_Volume(run.Volume);
    EXPECT_TRUE(r.Sound());
    EXPECT_TRUE(r.Problems.empty());
    EXPECT_TRUE(r.Unreadable.empty());
    ASSERT_EQ(r.Files.size(), 4u);
    for (const auto& f : r.Files)
        EXPECT_TRUE(f.Sound()) << f.Entry;
    EXPECT_EQ(r.Usage.Free_Blocks, 640 - 18);
    ASSERT_EQ(r.Usage.Unused.size(), 1u);
    EXPECT_EQ(r.Usage.Unused[0].First, 18);
    EXPECT_EQ(r.Usage.Unused[0].Last, 639);
    // 640 blocks, and the four directory sectors once more for the directory's own read.
    EXPECT_EQ(run.Disk.Requests(), 640 + 4);
    EXPECT_EQ(run.Disk.Requests_Of(20, 0, 1), 1);
}

struct Damage {
    const char* What;
    std::function<void(builder::Volume_Builder&)> Break;
    Problem_Kind Kind;
    uint16_t Entry, Other;
    std::vector<uint16_t> Suspect;
};

TEST(Health_Check, Finds_Each_Directory_Problem_And_Suspects_Its_Files) {
    const Damage cases[] = {
        {"past the end",
         [](auto& v) { v.Entry_At(4).End_Block = 641; },
         Problem_Kind::Outside_Volume,
         4,
         0,
         {4}},
        {"in the directory",
         [](auto& v) { v.Entry_At(1).First_Block = 4; },
         Problem_Kind::Outside_Volume,
         1,
         0,
         {1}},
        {"reversed",
         [](auto& v) {
             v.Entry_At(3).First_Block = 15;
             v.Entry_At(3).End_Block = 14;
         },
         Problem_Kind::Reversed,
         3,
         0,
         {3}},
        {"overlap",
         [](auto& v) { v.Entry_At(3).First_Block = 13; },
         Problem_Kind::Overlap,
         3,
         2,
         {2, 3}},
        {"out of order",
         [](auto& v) {
             std::swap(v.Entry_At(3).First_Block, v.Entry_At(4).First_Block);
             std::swap(v.Entry_At(3).End_Block, v.Entry_At(4).End_Block);
         },
         Problem_Kind::Out_Of_Order,
         4,
         3,
         {3, 4}},
        {"duplicate name",
         [](auto& v) { v.Entry_At(2).File_Name = "A.TEXT"; },
         Problem_Kind::Duplicate_Name,
         2,
         1,
         {1, 2}},
        {"duplicate but for case",
         [](auto& v) { v.Entry_At(4).File_Name = "c.sasu"; },
         Problem_Kind::Duplicate_Name,
         4,
         3,
         {3, 4}},
        {"last block empty",
         [](auto& v) { v.Entry_At(3).Last_Block_Bytes = 0; },
         Problem_Kind::Bad_Last_Block,
         3,
         0,
         {3}},
        {"last block too full",
         [](auto& v) { v.Entry_At(3).Last_Block_Bytes = 513; },
         Problem_Kind::Bad_Last_Block,
         3,
         0,
         {3}},
        {"date",
         [](auto& v) { v.Entry_At(2).Date = 13 | 1 << 4 | 84 << 9; },
         Problem_Kind::Bad_Date,
         2,
         0,
         {2}},
        {"file count",
         [](auto& v) { v.Set_File_Count(78); },
         Problem_Kind::Count_Above_Room,
         0,
         0,
         {}},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.What);
        builder::Volume_Builder v = Four_Files();
        d.Break(v);
        Test_Run run(v);
        const volume::Health_Report r = volume::Check_Volume(run.Volume);
        EXPECT_FALSE(r.Sound());
        ASSERT_EQ(r.Problems.size(), 1u);
        EXPECT_EQ(r.Problems[0].Kind, d.Kind);
        EXPECT_EQ(r.Problems[0].Entry, d.Entry);
        EXPECT_EQ(r.Problems[0].Other, d.Other);
        std::vector<uint16_t> suspect;
        for (const auto& f : r.Files) {
            if (f.Suspect)
                suspect.push_back(f.Entry);
            EXPECT_FALSE(f.Damaged());
        }
        EXPECT_EQ(suspect, d.Suspect);
    }
}

TEST(Health_Check, Names_The_File_Each_Unreadable_Sector_Lies_In) {
    builder::Volume_Builder v = Four_Files();
    v.Entry_At(4).First_Block = 15;  // D.CODE overlaps C.SASU at block 15
    Test_Run run(v);
    Fail_Block(run, 7, platform::BIOS_Status::Crc_Error);
    Fail_Block(run, 8, platform::BIOS_Status::Crc_Error);
    Fail_Block(run, 15, platform::BIOS_Status::Sector_Not_Found);
    Fail_Block(run, 1, platform::BIOS_Status::Address_Mark_Not_Found);
    Fail_Block(run, 400, platform::BIOS_Status::Crc_Error);
    Fail_Block(run, 12, platform::BIOS_Status::Crc_Error, 2);  // reads on the third try

    const volume::Health_Report r = volume::Check_Volume(run.Volume);
    ASSERT_EQ(r.Unreadable.size(), 5u);
    struct Expected {
        int16_t Block;
        uint16_t Head, Track, Sector;
        uint8_t Status;
        std::vector<uint16_t> Entries;
        uint8_t Owner;
    };
    const Expected expected[] = {
        {1, 0, 0, 2, platform::BIOS_Status::Address_Mark_Not_Found, {}, volume::Boot_Block},
        {7, 0, 0, 8, platform::BIOS_Status::Crc_Error, {1}, 1},
        {8, 0, 1, 1, platform::BIOS_Status::Crc_Error, {1}, 1},
        {15, 0, 1, 8, platform::BIOS_Status::Sector_Not_Found, {3, 4}, 3},
        {400, 1, 29, 1, platform::BIOS_Status::Crc_Error, {}, volume::Free_Block},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& s = r.Unreadable[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.Block);
        EXPECT_EQ(s.Block, e.Block);
        EXPECT_EQ(s.Place.Head, e.Head);
        EXPECT_EQ(s.Place.Cylinder, e.Track);
        EXPECT_EQ(s.Place.Sector, e.Sector);
        EXPECT_EQ(s.BIOS_Status, e.Status);
        EXPECT_EQ(s.Entries, e.Entries);
        EXPECT_EQ(r.Usage.Owner[s.Block], e.Owner);
    }
    // Three tries of a block that never reads, as the block reader makes them.
    EXPECT_EQ(run.Disk.Requests_Of(1, 0, 1), 3);
    ASSERT_EQ(r.Files.size(), 4u);
    ASSERT_EQ(r.Files[0].Unreadable.size(), 1u);
    EXPECT_EQ(r.Files[0].Unreadable[0].First, 7);
    EXPECT_EQ(r.Files[0].Unreadable[0].Last, 8);
    EXPECT_FALSE(r.Files[1].Damaged());
    EXPECT_TRUE(r.Files[2].Damaged());
    EXPECT_TRUE(r.Files[3].Damaged());
    EXPECT_TRUE(r.Files[3].Suspect);
}

TEST(Health_Check, An_Unreadable_Directory_Still_Gives_The_Damage) {
    Test_Run run(Four_Files());
    Fail_Block(run, 3, platform::BIOS_Status::Crc_Error);
    const volume::Health_Report r = volume::Check_Volume(run.Volume);
    EXPECT_FALSE(r.Directory_Read);
    EXPECT_EQ(r.Directory_Status, platform::BIOS_Status::Crc_Error);
    EXPECT_TRUE(r.Files.empty());
    ASSERT_EQ(r.Unreadable.size(), 1u);
    EXPECT_EQ(r.Unreadable[0].Block, 3);
    EXPECT_EQ(r.Usage.Owner[3], volume::Directory_Block);
    EXPECT_FALSE(r.Sound());
}

}  // namespace
