#include "volume/block_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "image/volume_drive.h"
#include "support/test_run.h"
#include "volume/streams.h"

namespace {

using test_support::Test_Run;

struct Address_Row {
    int16_t Block;
    uint16_t Head, Track, Sector;
};

TEST(Block_Address, Maps_The_Telling_Blocks) {
    const Address_Row rows[] = {
        {0, 0, 0, 1},    {2, 0, 0, 3},    {7, 0, 0, 8},    {8, 0, 1, 1},   {319, 0, 39, 8},
        {320, 1, 39, 1}, {327, 1, 39, 8}, {328, 1, 38, 1}, {632, 1, 0, 1}, {639, 1, 0, 8},
    };
    for (const Address_Row& row : rows) {
        const volume::Disk_Address a = volume::Block_Address(row.Block);
        EXPECT_EQ(std::tie(a.Head, a.Track, a.Sector), std::tie(row.Head, row.Track, row.Sector))
            << "block " << row.Block;
    }
}

TEST(Block_Address, Is_One_To_One_Over_The_Volume) {
    std::set<std::tuple<int, int, int>> seen;
    for (int16_t b = 0; b < 640; ++b) {
        const volume::Disk_Address a = volume::Block_Address(b);
        ASSERT_LT(a.Head, 2);
        ASSERT_LT(a.Track, 40);
        ASSERT_GE(a.Sector, 1);
        ASSERT_LE(a.Sector, 8);
        seen.insert({a.Head, a.Track, a.Sector});
    }
    EXPECT_EQ(seen.size(), 640u);
}

// Every block stamped with its own number, so a block read from the wrong sector shows.
builder::Volume_Builder Stamped_Volume() {
    builder::Volume_Builder volume("STAMP");
    for (int b = 6; b < 640; ++b) {
        uint8_t* block = volume.Block(b);
        for (int i = 0; i < 512; i += 2) {
            block[i] = static_cast<uint8_t>(b & 0xFF);
            block[i + 1] = static_cast<uint8_t>(b >> 8 ^ i);
        }
    }
    return volume;
}

TEST(Read_Block, Reads_Every_Block_Of_A_Built_Image) {
    const builder::Volume_Builder volume = Stamped_Volume();
    const std::vector<uint8_t> logical = volume.Logical_Blocks();
    Test_Run run(volume);
    volume::Conversion_State& c = run.Volume.Conversion;
    c.Current_Block = 0;
    for (int b = 0; b < 640; ++b) {
        volume::Read_Block(run.Volume);
        ASSERT_EQ(run.Volume.Io_Error, 0) << "block " << b;
        ASSERT_TRUE(std::equal(c.In_Buffer, c.In_Buffer + 512, logical.begin() + b * 512))
            << "block " << b;
    }
    EXPECT_EQ(c.Current_Block, 640);
    EXPECT_EQ(run.Disk.Requests(), 640);
}

TEST(Read_Block, Sends_One_Sector_Request_To_The_Drive_Chosen) {
    Test_Run run(Stamped_Volume());
    platform::Memory_Disk second(Stamped_Volume().Raw_Image());
    run.Machine.Disk.Bind(1, &second);
    run.Volume.Disk.Source_Drive = 1;
    run.Volume.Conversion.Current_Block = 328;
    volume::Read_Block(run.Volume);
    EXPECT_EQ(run.Disk.Requests(), 0);
    EXPECT_EQ(second.Requests_Of(38, 1, 1), 1);
    EXPECT_EQ(second.Requests(), 1);
    EXPECT_EQ(run.Volume.Disk.Disk_Head, 1);
    EXPECT_EQ(run.Volume.Disk.Disk_Track, 38);
    EXPECT_EQ(run.Volume.Disk.Disk_Sector, 1);
    EXPECT_EQ(run.Volume.Conversion.In_Buffer[0], 328 & 0xFF);
}

struct Fault_Case {
    int Failures;  // < 0: never reads
    uint8_t Status;
    int Requests;
    uint16_t Io_Error;
    const char* Message;  // row 0 of the screen, "" when none
};

TEST(Read_Block, Tries_Three_Times_And_Reports_A_Sector_That_Never_Reads) {
    const Fault_Case cases[] = {
        {1, 0x10, 2, 0, ""},
        {2, 0x10, 3, 0, ""},
        {3, 0x10, 3, 1, "*** Error  ***  00000000000010"},
        {-1, 0x80, 3, 1, "*** Error  ***  00000000000080"},
        {-1, 0x04, 3, 1, "*** Error  ***  00000000000004"},
    };
    for (const Fault_Case& f : cases) {
        SCOPED_TRACE(testing::Message()
                     << "failures " << f.Failures << " status " << int{f.Status});
        Test_Run run(Stamped_Volume());
        run.Disk.Fail(1, 0, 3, f.Status, f.Failures);  // block 10
        volume::Conversion_State& c = run.Volume.Conversion;
        c.Current_Block = 10;
        c.In_Index = 300;
        volume::Read_Block(run.Volume);

        EXPECT_EQ(run.Disk.Requests_Of(1, 0, 3), f.Requests);
        EXPECT_EQ(run.Disk.Requests(), f.Requests);
        EXPECT_EQ(run.Volume.Io_Error, f.Io_Error);
        EXPECT_EQ(run.Machine.Screen.Row_Text(0), f.Message);
        EXPECT_EQ(c.Problem_Reported(), f.Io_Error != 0);
        EXPECT_EQ(run.Volume.Disk.Disk_Status, f.Io_Error ? f.Status : 0);
        // Advances whatever the outcome.
        EXPECT_EQ(c.Current_Block, 11);
        EXPECT_EQ(c.In_Index, 1);
        if (f.Io_Error != 0) {
            // The message ends its line.
            EXPECT_EQ(run.Machine.Screen.Cursor_Row(), 1);
            EXPECT_EQ(run.Machine.Screen.Cursor_Column(), 0);
        } else {
            EXPECT_EQ(c.In_Buffer[0], 10);
        }
    }
}

// The outcome keeps each block that did not read, in order, with its status: the first
// sixteen by number and status, all of them in the count.
TEST(Read_Block, Records_Every_Unreadable_Block_In_The_Outcome) {
    Test_Run run(Stamped_Volume());
    for (int block = 20; block < 40; ++block) {
        const builder::Physical_Sector p = builder::Block_To_Sector(block);
        run.Disk.Fail(p.Track, p.Head, p.Sector, block % 2 ? 0x10 : 0x04);
    }
    volume::Conversion_State& c = run.Volume.Conversion;
    c.Current_Block = 18;
    for (int i = 0; i < 24; ++i)
        volume::Read_Block(run.Volume);
    const volume::Conversion_Outcome& o = c.Outcome;
    EXPECT_EQ(o.Unreadable_Count, 20);
    for (int i = 0; i < volume::Conversion_Outcome::Listed_Blocks; ++i) {
        EXPECT_EQ(o.Unreadable[i].Block, 20 + i);
        EXPECT_EQ(o.Unreadable[i].BIOS_Status, i % 2 ? 0x10 : 0x04);
    }
    EXPECT_EQ(o.Result, volume::Conversion_Result::Converted);
}

TEST(Read_Block, Writes_The_Message_At_The_Cursor) {
    Test_Run run(Stamped_Volume());
    run.Disk.Fail(1, 0, 1, 0x02);  // block 8
    run.Machine.Screen.Set_Cursor(12, 18);
    run.Volume.Conversion.Current_Block = 8;
    volume::Read_Block(run.Volume);
    EXPECT_EQ(run.Machine.Screen.Row_Text(12).substr(18), "*** Error  ***  00000000000002");
    EXPECT_EQ(run.Machine.Screen.Cursor_Row(), 13);
}

// A volume larger than the floppy sits on a larger drive, in drive B here: every block is
// read where that drive's geometry puts it, cylinders above 255 among them, with the same
// one request a block; past the drive's last block the reader asks for nothing.
TEST(Read_Block, Reaches_Every_Block_Of_A_Larger_Volume) {
    builder::Volume_Builder volume("BIG", 9000);
    for (int b = 6; b < 9000; ++b) {
        volume.Block(b)[0] = static_cast<uint8_t>(b);
        volume.Block(b)[1] = static_cast<uint8_t>(b >> 8);
    }
    auto image = image::Raw_Image_Of(volume.Raw_Image(builder::Block_Order::Logical), "big");
    auto blocks = image::Open_Reading(image, {false, image::Block_Order::Logical});
    image::Volume_Drive drive(*blocks, 9000);
    Test_Run run;
    run.Machine.Disk.Bind(1, &drive);
    run.Volume.Disk.Source_Drive = 1;
    EXPECT_EQ(volume::Drive_Blocks(run.Volume), 9024) << "282 cylinders of 32 blocks";
    volume::Conversion_State& c = run.Volume.Conversion;
    for (int b : {6, 639, 640, 641, 8191, 8192, 8999}) {
        c.Current_Block = static_cast<int16_t>(b);
        volume::Read_Block(run.Volume);
        ASSERT_EQ(run.Volume.Io_Error, 0) << b;
        EXPECT_EQ(c.In_Buffer[0] | c.In_Buffer[1] << 8, b);
        EXPECT_EQ(run.Volume.Disk.Disk_Track, b / 32);
    }
    // Past the volume but on the drive: the drive has no such block; past the drive: not
    // asked for. Both fail as a sector that is not there.
    for (int b : {9000, 9023, 9024, 32767}) {
        c.Current_Block = static_cast<int16_t>(b);
        volume::Read_Block(run.Volume);
        EXPECT_EQ(run.Volume.Io_Error, 1) << b;
        EXPECT_EQ(run.Volume.Disk.Disk_Status, platform::BIOS_Status::Sector_Not_Found) << b;
    }
    // The byte stream reads on past block 639 and stops at the drive's end.
    c.Start_Block = 8990;
    c.Last_Block = 32767;
    c.Current_Block = 8990;
    volume::Read_Block(run.Volume);
    int bytes = 0;
    EXPECT_THROW(
        {
            for (;;) {
                volume::Get_Byte(run.Volume);
                ++bytes;
            }
        },
        volume::Fatal_Stop);
    EXPECT_EQ(bytes, (9024 - 8990) * 512);
}

}  // namespace
