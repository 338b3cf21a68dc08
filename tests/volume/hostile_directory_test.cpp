// Directories that only damage or malice produce: counts, lengths and block numbers beyond
// what the directory and the volume hold. Nothing may be read outside the directory
// buffer or the volume (the sanitizer build checks the buffers), and nothing may hang.

#include <gtest/gtest.h>

#include <string>

#include "support/test_run.h"
#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume/streams.h"

namespace {

using test_support::Test_Run;

builder::Volume_Builder Three_Files() {
    builder::Volume_Builder volume("HOSTILE");
    volume.Add_Text_File("A.TEXT", "one\n");
    volume.Add_Data_File("B.SASU", 8, builder::Sa_Setup_Body(8, 1, 1));
    volume.Add_Data_File("C.TADA", 8, builder::Ta_Data_Body(2));
    return volume;
}

void Read(Test_Run& run) {
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    ASSERT_EQ(run.Volume.Io_Error, 0);
}

TEST(Hostile_Directory, FileCountIsHeldToTheEntriesTheBufferHolds) {
    struct Case {
        int16_t Stored;
        uint16_t Taken;
    };
    for (const Case c : {Case{77, 77}, Case{78, 77}, Case{200, 77}, Case{32767, 77}, Case{-1, 0},
                         Case{-32768, 0}}) {
        builder::Volume_Builder volume = Three_Files();
        volume.Set_File_Count(c.Stored);
        Test_Run run(volume);
        Read(run);
        EXPECT_EQ(volume::File_Count(run.Volume), c.Taken) << c.Stored;
    }
}

TEST(Hostile_Directory, EntriesBeyondTheBufferAreEmpty) {
    Test_Run run(Three_Files());
    // The last 20 bytes of the buffer belong to no entry; fill the whole buffer so that an
    // entry read from them would show.
    Read(run);
    std::fill_n(run.Volume.Directory.Bytes_, volume::Directory_Buffer::Bytes, uint8_t{0x41});
    const volume::Directory_Entry last = volume::Entry(run.Volume, 77);
    EXPECT_EQ(last.File_Name.Length, 15);
    for (uint16_t index : {78, 79, 1000, 65535}) {
        const volume::Directory_Entry e = volume::Entry(run.Volume, index);
        EXPECT_EQ(e.File_Name.Length, 0) << index;
        EXPECT_EQ(e.First_Block, 0) << index;
        EXPECT_EQ(e.End_Block, 0) << index;
    }
}

TEST(Hostile_Directory, NameLengthsAreHeldToTheirCapacity) {
    for (int length : {16, 40, 255}) {
        builder::Volume_Builder volume = Three_Files();
        volume.Entry_At(2).Name_Length_Byte = length;
        volume.Set_Volume_Name_Length_Byte(length);
        Test_Run run(volume);
        Read(run);
        const volume::Directory_Entry e = volume::Entry(run.Volume, 2);
        ASSERT_EQ(e.File_Name.Length, 15) << length;
        // The name's own 15 positions, not the Last_Block_Bytes word after them.
        EXPECT_EQ(e.File_Name.View().substr(0, 6), "B.SASU");
        EXPECT_EQ(e.Last_Block_Bytes, Three_Files().Entry_At(2).Last_Block_Bytes);
        EXPECT_EQ(volume::Volume_Name(run.Volume).Length, 7) << length;
        EXPECT_EQ(volume::Volume_Name(run.Volume).View(), std::string("HOSTILE"));
    }
}

// Blocks outside 0 to 639 are refused without a request: their 8-bit track of the BIOS
// request would otherwise name a sector of the disk (2680 that of block 632, -2048 that of
// block 0), whose bytes would be handed on as the file's.
TEST(Hostile_Directory, BlocksOutsideTheVolumeFailWithoutARequest) {
    builder::Volume_Builder volume("MARKED");
    std::fill_n(volume.Block(0), 512, uint8_t{0xB0});
    std::fill_n(volume.Block(632), 512, uint8_t{0xB6});
    for (int16_t block : {int16_t{-1}, int16_t{-2048}, int16_t{640}, int16_t{2680}, int16_t{32767},
                          int16_t{-32768}}) {
        Test_Run run(volume);
        volume::Conversion_State& c = run.Volume.Conversion;
        std::fill_n(c.In_Buffer, 512, uint8_t{0xEE});
        c.Current_Block = block;
        volume::Read_Block(run.Volume);
        EXPECT_EQ(run.Disk.Requests(), 0) << block;
        EXPECT_EQ(run.Volume.Io_Error, 1) << block;
        EXPECT_EQ(run.Volume.Disk.Disk_Status & 0xFF, 0x04) << block;
        EXPECT_EQ(run.Machine.Screen.Row_Text(0), "*** Error  ***  00000000000004") << block;
        for (uint8_t b : c.In_Buffer)
            ASSERT_EQ(b, 0) << block;
        EXPECT_EQ(c.In_Index, 1);
        EXPECT_EQ(c.Current_Block, static_cast<int16_t>(block + 1));
    }
    // The mapping's two aliases, read as themselves, do hold the marks.
    Test_Run run(volume);
    run.Volume.Conversion.Current_Block = 632;
    volume::Read_Block(run.Volume);
    EXPECT_EQ(run.Volume.Conversion.In_Buffer[0], 0xB6);
}

// A file whose entry runs past the volume ends at the volume's last block, also when its
// End_Block is -32768, whose Last_Block of 32767 Current_Block can never pass.
TEST(Hostile_Directory, NoFileGoesOnPastTheVolume) {
    for (int16_t last : {int16_t{700}, int16_t{32767}}) {
        Test_Run run;
        volume::Conversion_State& c = run.Volume.Conversion;
        c.Start_Block = 638;
        c.Last_Block = last;
        c.Current_Block = 638;
        volume::Read_Block(run.Volume);
        for (int i = 0; i < 2 * 512; ++i)
            volume::Get_Byte(run.Volume);
        EXPECT_EQ(c.Current_Block, 640);
        EXPECT_THROW(volume::Get_Byte(run.Volume), volume::Fatal_Stop) << last;
        EXPECT_EQ(run.Disk.Requests(), 2);
    }
    // Nor before it: a start at a negative block gets that one failed block and no more.
    Test_Run run;
    volume::Conversion_State& c = run.Volume.Conversion;
    c.Last_Block = 10;
    c.Current_Block = -5;
    volume::Read_Block(run.Volume);
    for (int i = 0; i < 512; ++i)
        volume::Get_Byte(run.Volume);
    EXPECT_THROW(volume::Get_Byte(run.Volume), volume::Fatal_Stop);
    EXPECT_EQ(run.Disk.Requests(), 0);
}

}  // namespace
