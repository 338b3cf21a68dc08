#include "volume/directory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/test_run.h"

namespace {

using test_support::Test_Run;
using volume::File_Class;

builder::Volume_Builder Small_Volume() {
    builder::Volume_Builder volume("WORK");
    volume.Add_Text_File("A.TEXT", "BEGIN\n  X := 1\nEND.\n");
    volume.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    volume.Add_File("PROG.CODE", builder::Kind::Code, std::vector<uint8_t>(700, 0xE5));
    return volume;
}

TEST(Read_Directory, Reads_Blocks_2_To_5_In_One_Request_Of_Four_Sectors) {
    const builder::Volume_Builder volume = Small_Volume();
    Test_Run run(volume);
    volume::Read_Directory(run.Volume);

    EXPECT_EQ(run.Volume.Io_Error, 0);
    EXPECT_EQ(run.Disk.Requests(), 4);  // one BIOS request, four sectors of the disk
    for (int s = 3; s <= 6; ++s)
        EXPECT_EQ(run.Disk.Requests_Of(0, 0, s), 1);
    const std::vector<uint8_t> logical = volume.Logical_Blocks();
    EXPECT_EQ(std::memcmp(run.Volume.Directory.Bytes_, &logical[2 * 512], 2048), 0);

    EXPECT_EQ(volume::Volume_Name(run.Volume).View(), "WORK");
    ASSERT_EQ(volume::File_Count(run.Volume), 3);
    const volume::Directory_Entry text = volume::Entry(run.Volume, 1);
    EXPECT_EQ(text.First_Block, 6);
    EXPECT_EQ(text.End_Block, 10);  // two header blocks and one page
    EXPECT_EQ(text.File_Kind, builder::Kind::Text);
    EXPECT_EQ(text.File_Name.View(), "A.TEXT");
    EXPECT_EQ(text.Last_Block_Bytes, 512);
    const volume::Directory_Entry code = volume::Entry(run.Volume, 3);
    EXPECT_EQ(code.File_Name.View(), "PROG.CODE");
    EXPECT_EQ(code.End_Block - code.First_Block, 2);
    EXPECT_EQ(code.Last_Block_Bytes, 700 - 512);
    EXPECT_EQ(run.Machine.Screen.Row_Text(0), "");  // no message of its own
}

TEST(Read_Directory, Retries_Until_A_Request_Succeeds) {
    Test_Run run(Small_Volume());
    run.Disk.Fail(0, 0, 5, 0x10, 1);  // block 4, the third sector of the request
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 0);
    EXPECT_EQ(run.Disk.Requests_Of(0, 0, 3), 2);
    EXPECT_EQ(volume::File_Count(run.Volume), 3);
}

TEST(Read_Directory, Gives_Up_After_Three_Failed_Requests) {
    Test_Run run(Small_Volume());
    run.Disk.Fail(0, 0, 3, 0x80);
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 1);
    EXPECT_EQ(run.Volume.Disk.Disk_Status, 0x80);
    EXPECT_EQ(run.Disk.Requests_Of(0, 0, 3), 3);
    EXPECT_EQ(run.Machine.Screen.Row_Text(0), "");
}

TEST(Read_Directory, Reads_The_Drive_Chosen) {
    Test_Run run;  // drive A holds an empty disk
    platform::Memory_Disk b(Small_Volume().Raw_Image());
    run.Machine.Disk.Bind(1, &b);
    run.Volume.Disk.Source_Drive = 1;
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(run.Volume.Io_Error, 0);
    EXPECT_EQ(volume::Volume_Name(run.Volume).View(), "WORK");
}

TEST(Directory, Damaged_Counts_And_Name_Lengths_Stay_Inside_The_Buffer) {
    builder::Volume_Builder volume = Small_Volume();
    volume.Set_File_Count(200);
    volume.Set_Volume_Name_Length_Byte(40);
    volume.Entry_At(2).Name_Length_Byte = 40;
    volume.Entry_At(2).File_Name = "ABCDEFGHIJKLMNOPQRST";
    Test_Run run(volume);
    volume::Read_Directory(run.Volume);

    EXPECT_EQ(volume::File_Count(run.Volume), 77);
    const auto name = volume::Volume_Name(run.Volume);
    EXPECT_EQ(name.Length, 7);
    EXPECT_EQ(name.View().substr(0, 4), "WORK");
    const volume::Directory_Entry entry = volume::Entry(run.Volume, 2);
    EXPECT_EQ(entry.File_Name.View(), "ABCDEFGHIJKLMNO");
    // The field after the name is still read from its own place.
    EXPECT_EQ(entry.Last_Block_Bytes, volume.Entry_At(2).Last_Block_Bytes);
    // The 77th entry lies wholly inside the buffer; there is no 78th.
    EXPECT_EQ(volume::Entry(run.Volume, 78).File_Name.Length, 0);
}

TEST(Directory, A_Negative_Count_Is_An_Empty_Volume) {
    builder::Volume_Builder volume = Small_Volume();
    volume.Set_File_Count(-3);
    Test_Run run(volume);
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(volume::File_Count(run.Volume), 0);
}

TEST(Classify_Name, Takes_The_Class_From_A_Dot_And_Four_Characters) {
    const struct {
        const char* Name;
        File_Class Class;
    } cases[] = {
        {"A.TEXT", File_Class::TEXT},      {".TEXT", File_Class::OTHER},
        {"NOTES.text", File_Class::OTHER}, {"RUN1.SASU", File_Class::SASU},
        {"RUN1SASU", File_Class::OTHER},   {"A.B.STDA", File_Class::STDA},
        {"LETTER.TXT", File_Class::OTHER}, {"MEASUREMNT.TADA", File_Class::TADA},
        {"X.SADA", File_Class::SADA},      {"X.TASU", File_Class::TASU},
        {"X.STSU", File_Class::STSU},      {"PROG.CODE", File_Class::OTHER},
        {"X.TEXTS", File_Class::OTHER},    {"", File_Class::OTHER},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(volume::Classify_Name(units::LString<15>(c.Name)), c.Class) << c.Name;
    }
}

TEST(Classify_Name, Looks_Only_At_The_Counted_Characters) {
    units::LString<15> name("RUN1.SASU");
    name.Length = 8;  // "RUN1.SAS" with the U beyond the length
    EXPECT_EQ(volume::Classify_Name(name), File_Class::OTHER);
}

using test_support::Real_Volume;

struct Real_Case {
    const char* File;
    const char* Volume_Name;
    uint16_t Files;
    int Text_Files;
    const char* First_Name;
};

TEST(Directory, Decodes_Real_Volumes) {
    const Real_Case cases[] = {
        {"apple-pascal-1.3.po.gz", "PASCAL", 35, 9, "SYSTEM.PASCAL"},
        {"vm-system.vol.gz", "SYSTEM", 8, 0, "SYSTEM.MISCINFO"},
    };
    for (const Real_Case& r : cases) {
        if (const std::string missing = test_support::Missing_Real_Volume(r.File); !missing.empty())
            GTEST_SKIP() << missing;
    }
    for (const Real_Case& r : cases) {
        SCOPED_TRACE(r.File);
        const std::vector<uint8_t> image = Real_Volume(r.File);
        ASSERT_GE(image.size(), 6u * 512);
        Test_Run run;
        std::memcpy(run.Volume.Directory.Bytes_, &image[2 * 512], 2048);

        EXPECT_EQ(volume::Volume_Name(run.Volume).View(), r.Volume_Name);
        ASSERT_EQ(volume::File_Count(run.Volume), r.Files);
        EXPECT_EQ(volume::Entry(run.Volume, 1).File_Name.View(), r.First_Name);
        EXPECT_EQ(volume::Entry(run.Volume, 1).First_Block, 6);
        int text_files = 0;
        int16_t previous_end = 6;
        for (uint16_t i = 1; i <= r.Files; ++i) {
            const volume::Directory_Entry e = volume::Entry(run.Volume, i);
            // Files lie back to back, in directory order, inside the image.
            EXPECT_GE(e.First_Block, previous_end) << e.File_Name.View();
            EXPECT_GT(e.End_Block, e.First_Block) << e.File_Name.View();
            EXPECT_LE(e.End_Block * 512u, image.size()) << e.File_Name.View();
            EXPECT_GE(e.Last_Block_Bytes, 1);
            EXPECT_LE(e.Last_Block_Bytes, 512);
            previous_end = e.End_Block;
            if (volume::Classify_Name(e.File_Name) == File_Class::TEXT) {
                ++text_files;
                // The editor writes whole pages after the two header blocks.
                EXPECT_EQ(e.File_Kind, 3) << e.File_Name.View();
                EXPECT_EQ((e.End_Block - e.First_Block) % 2, 0) << e.File_Name.View();
                EXPECT_EQ(e.Last_Block_Bytes, 512) << e.File_Name.View();
            }
        }
        EXPECT_EQ(text_files, r.Text_Files);
    }
}

}  // namespace
