#include "volume/streams.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_run.h"
#include "volume/block_reader.h"

namespace {

using test_support::Test_Run;

// A file whose byte i is (i * 5 + i / 512) mod 256, so a block boundary shows.
std::vector<uint8_t> Pattern(int bytes) {
    std::vector<uint8_t> data(bytes);
    for (int i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>(i * 5 + i / 512);
    return data;
}

struct Source_Run : Test_Run {
    explicit Source_Run(const std::vector<uint8_t>& file) {
        builder::Volume_Builder volume("SRC");
        volume.Add_File("F.DATA", builder::Kind::Data, file);
        Load(volume);
        const builder::Entry& e = volume.Entry_At(1);
        volume::Conversion_State& c = Volume.Conversion;
        c.Start_Block = e.First_Block;
        c.Last_Block = static_cast<int16_t>(e.End_Block - 1);
        c.Current_Block = c.Start_Block;
        c.Out_Index = 1;
        volume::Read_Block(Volume);
    }

    // The streams' output file, in the run's directory.
    void Open_Output(const char* name = "OUT.DAT") {
        uint16_t error = 0;
        Units.Filhan.Create_File(units::LString<80>(name), 0, Volume.Conversion.Out_Handle, error);
        ASSERT_EQ(error, 0);
    }
    void Close_Output() {
        uint16_t error = 0;
        Units.Filhan.Close_File(Volume.Conversion.Out_Handle, error);
    }
};

TEST(Get_Byte, Goes_On_Into_The_Next_Block) {
    const std::vector<uint8_t> file = Pattern(3 * 512);
    Source_Run run(file);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(volume::Get_Byte(run.Volume), file[i]) << i;
    EXPECT_EQ(run.Volume.Conversion.In_Index, 513);
    EXPECT_EQ(run.Volume.Conversion.Current_Block, 7);
    EXPECT_EQ(volume::Get_Byte(run.Volume), file[512]);
    EXPECT_EQ(run.Volume.Conversion.Current_Block, 8);
    EXPECT_EQ(run.Volume.Conversion.In_Index, 2);
    for (int i = 513; i < 3 * 512; ++i)
        ASSERT_EQ(volume::Get_Byte(run.Volume), file[i]) << i;
}

TEST(Get_Byte, Stops_The_Program_Past_The_Last_Block) {
    const std::vector<uint8_t> file = Pattern(512);
    Source_Run run(file);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(volume::Get_Byte(run.Volume), file[i]);
    run.Machine.Screen.Set_Cursor(5, 10);
    try {
        volume::Get_Byte(run.Volume);
        FAIL() << "the 513th byte of a one-block file was handed out";
    } catch (const volume::Fatal_Stop& stop) {
        EXPECT_NE(stop.Exit_Status, 0);
    }
    const platform::Screen_Model& screen = run.Machine.Screen;
    EXPECT_EQ(screen.Row_Text(6), "? Error: Died in Get_Byte");
    EXPECT_EQ(screen.Row_Text(7), "  Error Code    0");
    EXPECT_EQ(screen.Cursor_Row(), 8);
    EXPECT_EQ(screen.Cursor_Column(), 0);
    // No block after the file's last was asked for.
    EXPECT_EQ(run.Disk.Requests(), 1);
}

TEST(Get_Byte, Hands_Out_A_Failed_Block_And_Carries_On) {
    const std::vector<uint8_t> file = Pattern(2 * 512);
    Source_Run run(file);
    run.Disk.Fail(0, 0, 8, 0x10);  // block 7, the file's second block
    for (int i = 0; i < 512; ++i)
        volume::Get_Byte(run.Volume);
    volume::Get_Byte(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 1);
    EXPECT_EQ(run.Machine.Screen.Row_Text(0), "*** Error  ***  00000000000010");
    for (int i = 1; i < 512; ++i)
        volume::Get_Byte(run.Volume);
    EXPECT_EQ(run.Volume.Conversion.In_Index, 513);
}

TEST(Put_Byte, The_512th_Byte_Writes_The_Block) {
    Source_Run run(Pattern(512));
    run.Open_Output();
    volume::Conversion_State& c = run.Volume.Conversion;
    for (int i = 0; i < 511; ++i)
        volume::Put_Byte(run.Volume, static_cast<uint8_t>(i));
    EXPECT_EQ(c.Out_Index, 512);
    // Written so far: the file takes its name only at its close.
    const auto written = [&] { return test_support::Unfinished_Output(run.Dir.Path(), "OUT.DAT"); };
    EXPECT_TRUE(written().empty());
    volume::Put_Byte(run.Volume, 0xAB);
    EXPECT_EQ(c.Out_Index, 1);
    EXPECT_EQ(c.Bytes_Written, 512);
    std::vector<uint8_t> out = written();
    ASSERT_EQ(out.size(), 512u);
    EXPECT_EQ(out[510], 510 & 0xFF);
    EXPECT_EQ(out[511], 0xAB);
    volume::Put_Byte(run.Volume, 0xCD);
    EXPECT_EQ(c.Out_Index, 2);
    EXPECT_EQ(c.Out_Buffer[0], 0xCD);
    EXPECT_EQ(written().size(), 512u);
    EXPECT_FALSE(c.Write_Failed());
    run.Close_Output();
    EXPECT_EQ(run.Output("OUT.DAT").size(), 512u);
}

TEST(Write_Out_Buffer, Writes_The_Pending_Bytes_Only) {
    Source_Run run(Pattern(512));
    run.Open_Output();
    for (int i = 0; i < 700; ++i)
        volume::Put_Byte(run.Volume, static_cast<uint8_t>(i));
    volume::Write_Out_Buffer(run.Volume, run.Volume.Conversion.Out_Index - 1);
    run.Close_Output();
    const std::vector<uint8_t> out = run.Output("OUT.DAT");
    ASSERT_EQ(out.size(), 700u);
    EXPECT_EQ(out[699], 699 & 0xFF);
    EXPECT_FALSE(run.Volume.Conversion.Write_Failed());
}

TEST(Put_Byte, A_Full_Disk_Sets_Write_Failed) {
    Source_Run run(Pattern(512));
    run.Open_Output();
    run.Files.Fill_After(100);
    for (int i = 0; i < 512; ++i)
        volume::Put_Byte(run.Volume, 1);
    EXPECT_TRUE(run.Volume.Conversion.Write_Failed());
    EXPECT_LT(run.Volume.Conversion.Bytes_Written, 512);
    run.Close_Output();
}

TEST(Write_Out_Buffer, A_Short_Final_Write_Sets_Write_Failed) {
    Source_Run run(Pattern(512));
    run.Open_Output();
    for (int i = 0; i < 20; ++i)
        volume::Put_Byte(run.Volume, 1);
    run.Files.Fill_After(10);
    volume::Write_Out_Buffer(run.Volume, 20);
    EXPECT_TRUE(run.Volume.Conversion.Write_Failed());
    run.Close_Output();
}

TEST(Write_Out_Buffer, A_Bad_Handle_Sets_Write_Failed) {
    Source_Run run(Pattern(512));
    run.Volume.Conversion.Out_Handle = 99;
    volume::Write_Out_Buffer(run.Volume, 10);
    EXPECT_NE(run.Volume.Io_Error, 0);
    EXPECT_TRUE(run.Volume.Conversion.Write_Failed());
}

TEST(Get_Word, Copies_Both_Bytes_And_Gives_The_Signed_Word) {
    std::vector<uint8_t> file(512, 0);
    file[0] = 0x34;
    file[1] = 0x12;
    file[2] = 0xFF;
    file[3] = 0x80;
    Source_Run run(file);
    EXPECT_EQ(volume::Get_Word(run.Volume), 0x1234);
    EXPECT_EQ(volume::Get_Word(run.Volume), static_cast<int16_t>(0x80FF));
    const volume::Conversion_State& c = run.Volume.Conversion;
    EXPECT_EQ(c.Out_Index, 5);
    EXPECT_EQ(std::vector<uint8_t>(c.Out_Buffer, c.Out_Buffer + 4),
              (std::vector<uint8_t>{0x34, 0x12, 0xFF, 0x80}));
}

TEST(Put_String, Writes_The_Length_Byte_And_The_Characters) {
    Source_Run run(Pattern(512));
    const volume::Conversion_State& c = run.Volume.Conversion;
    volume::Put_String(run.Volume, units::LString<15>("100.0"));
    volume::Put_String(run.Volume, units::LString<15>(""));
    EXPECT_EQ(c.Out_Index, 8);
    EXPECT_EQ(std::vector<uint8_t>(c.Out_Buffer, c.Out_Buffer + 7),
              (std::vector<uint8_t>{0x05, '1', '0', '0', '.', '0', 0x00}));
}

// A Volume's buffers are reached by the services through the data segment.
TEST(Volume, Links_Its_Buffers_Into_The_Data_Segment) {
    Test_Run run;
    const volume::Volume& v = run.Volume;
    platform::Address_Space& memory = run.Machine.Memory;
    const uint16_t segment = run.Units.Suputl.Data_Segment;
    EXPECT_EQ(memory.Resolve(segment, v.In_Buffer_Offset, 512), v.Conversion.In_Buffer);
    EXPECT_EQ(memory.Resolve(segment, v.Out_Buffer_Offset, 512), v.Conversion.Out_Buffer);
    EXPECT_EQ(memory.Resolve(segment, v.Directory_Offset, 2048), v.Directory.Bytes_);
}

}  // namespace
