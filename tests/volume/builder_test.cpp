// The volume builder's own promises, which every other layer's fixtures rest on.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_run.h"
#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace {

TEST(Volume_Builder, Raw_Image_Side_Orders_Hold_The_Same_Blocks) {
    builder::Volume_Builder volume = builder::Demo_Volume();
    for (int b = 0; b < 640; ++b)
        volume.Block(b)[100] = static_cast<uint8_t>(b);
    const std::vector<uint8_t> logical = volume.Logical_Blocks();
    for (auto sides : {builder::Block_Order::Alternating, builder::Block_Order::Sequential,
                       builder::Block_Order::Out_And_Back}) {
        const std::vector<uint8_t> raw = volume.Raw_Image(sides);
        ASSERT_EQ(raw.size(), 640u * 512);
        for (int b = 0; b < 640; ++b) {
            const builder::Physical_Sector p = builder::Block_To_Sector(b);
            const long at = builder::Raw_Offset(p.Track, p.Head, p.Sector, sides);
            ASSERT_TRUE(
                std::equal(raw.begin() + at, raw.begin() + at + 512, logical.begin() + b * 512));
        }
    }
    // Side 1 runs from track 39 down, so out-and-back order is the logical order.
    EXPECT_EQ(volume.Raw_Image(builder::Block_Order::Out_And_Back), logical);
    // Alternating: block 320 (head 1, track 39, sector 1) is the 8th track of cylinder 39.
    const std::vector<uint8_t> raw = volume.Raw_Image();
    EXPECT_EQ(raw[(39 * 2 + 1) * 8 * 512 + 100], 320 & 0xFF);
}

TEST(Volume_Builder, Text_Files_Hold_Whole_Pages_Of_Whole_Lines) {
    builder::Volume_Builder volume("T");
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "          LINE NUMBER " + std::to_string(i) + "\n";
    const int index = volume.Add_Text_File("LONG.TEXT", text);
    const builder::Entry& e = volume.Entry_At(index);
    EXPECT_EQ(e.File_Kind, builder::Kind::Text);
    EXPECT_EQ(e.Last_Block_Bytes, 512);
    EXPECT_EQ((e.End_Block - e.First_Block) % 2, 0);
    const std::vector<uint8_t> blocks = volume.Logical_Blocks();
    const uint8_t* page = &blocks[(e.First_Block + 2) * 512];
    // DLE, 32 + 10 blanks, then the line and CR.
    EXPECT_EQ(page[0], 16);
    EXPECT_EQ(page[1], 42);
    EXPECT_EQ(std::string(page + 2, page + 15), "LINE NUMBER 0");
    EXPECT_EQ(page[15], 13);
    // Every page ends with NUL fill after its last CR, and no line spans two pages.
    const int pages = (e.End_Block - e.First_Block - 2) / 2;
    EXPECT_GT(pages, 1);
    for (int p = 0; p < pages; ++p) {
        const uint8_t* at = &blocks[(e.First_Block + 2 + 2 * p) * 512];
        int last = 1023;
        while (at[last] == 0)
            --last;
        EXPECT_EQ(at[last], 13) << "page " << p;
        EXPECT_EQ(at[0], 16) << "page " << p;
    }
}

TEST(Volume_Builder, Sample_Bodies_Have_The_Sizes_The_Layouts_Read) {
    const int fixed = 62 + 15 * 80 + 104;
    EXPECT_EQ(builder::Sa_Setup_Body(12, 3, 1).size(), 238u + 3 * 42 + fixed + 10 + 350);
    EXPECT_EQ(builder::Sa_Setup_Body(8, 1, 1).size(), 238u + 42 + fixed + 2 + 350);
    EXPECT_EQ(builder::Sa_Setup_Body(7, 2, 1).size(), 236u + 2 * 42 + fixed);
    const std::vector<uint8_t> setup = builder::Sa_Setup_Body(12, 3, 1);
    EXPECT_NE(setup[238] | setup[239], 0);
    EXPECT_NE(setup[238 + 42] | setup[239 + 42], 0);
    EXPECT_EQ(setup[238 + 84] | setup[239 + 84], 0);

    const std::vector<uint8_t> data = builder::Sa_Data_Body(12, 1, 3, 4, 1);
    ASSERT_EQ(data.size(), 100u + 3 * 9);
    EXPECT_EQ(data[0] | data[1] << 8, 1);
    EXPECT_EQ(data[2] | data[3] << 8, 3);
    EXPECT_EQ(data[6] | data[7] << 8, 4);
    EXPECT_EQ(builder::Sa_Data_Body(7, 1, 3, 4, 1).size(), 8u + 27);
    EXPECT_EQ(builder::Sa_Data_Body(12, 5, 4, 4, 1).size(), 100u);
    EXPECT_EQ(builder::Ta_Setup_Body(1).size(), 822u);
    EXPECT_EQ(builder::Ta_Data_Body(1).size(), 2162u);
    EXPECT_EQ(builder::Ta_Data_Body(5), builder::Ta_Data_Body(5));
    EXPECT_NE(builder::Ta_Data_Body(5), builder::Ta_Data_Body(6));
}

TEST(Volume_Builder, Demo_Volume_Reads_Back_Through_The_Directory) {
    test_support::Test_Run run(builder::Demo_Volume());
    volume::Read_Directory(run.Volume);
    ASSERT_EQ(run.Volume.Io_Error, 0);
    EXPECT_EQ(volume::Volume_Name(run.Volume).View(), "DEMO");
    using volume::File_Class;
    const struct {
        const char* Name;
        File_Class Class;
        int16_t Kind;
    } expected[] = {
        {"HELLO.TEXT", File_Class::TEXT, 3}, {"SORT.TEXT", File_Class::TEXT, 3},
        {"NOTES.TEXT", File_Class::TEXT, 3}, {"RUN1.SASU", File_Class::SASU, 5},
        {"RUN1.SADA", File_Class::SADA, 5},  {"LAB.TASU", File_Class::TASU, 5},
        {"LAB.TADA", File_Class::TADA, 5},   {"EXP.STSU", File_Class::STSU, 5},
        {"EXP.STDA", File_Class::STDA, 5},   {"PROG.CODE", File_Class::OTHER, 2},
    };
    ASSERT_EQ(volume::File_Count(run.Volume), std::size(expected));
    for (uint16_t i = 1; i <= std::size(expected); ++i) {
        const volume::Directory_Entry e = volume::Entry(run.Volume, i);
        EXPECT_EQ(e.File_Name.View(), expected[i - 1].Name);
        EXPECT_EQ(volume::Classify_Name(e.File_Name), expected[i - 1].Class)
            << expected[i - 1].Name;
        EXPECT_EQ(e.File_Kind, expected[i - 1].Kind) << expected[i - 1].Name;
    }
}

// The name in slot i of a volume's directory (blocks from block on), and the file count.
std::string Slot_Name(const std::vector<uint8_t>& blocks, int i, int directory_block = 2) {
    const uint8_t* at = &blocks[directory_block * 512 + 26 * i + 6];
    return std::string(at + 1, at + 1 + at[0]);
}
int Slot_Word(const std::vector<uint8_t>& blocks, int i, int offset, int directory_block = 2) {
    const uint8_t* at = &blocks[directory_block * 512 + 26 * i + offset];
    return at[0] | at[1] << 8;
}

// The filer's removal: later entries up one place, the count down, the slot at the old count
// as it was, the blocks untouched. In the middle the removed entry is gone; at the end it
// stays whole past the count. A file added then takes the first slot past the count.
TEST(Volume_Builder, Removal_Leaves_The_Directory_As_The_Filer_Does) {
    builder::Volume_Builder v("GONE");
    v.Add_Text_File("A.TEXT", "a\n");
    v.Add_Text_File("B.TEXT", "b\n");
    v.Add_Text_File("C.TEXT", "c\n");
    const std::vector<uint8_t> before = v.Logical_Blocks();
    v.Remove_File(2);
    std::vector<uint8_t> after = v.Logical_Blocks();
    EXPECT_EQ(Slot_Word(after, 0, 16), 2);
    EXPECT_EQ(Slot_Name(after, 1), "A.TEXT");
    EXPECT_EQ(Slot_Name(after, 2), "C.TEXT");
    EXPECT_EQ(Slot_Name(after, 3), "C.TEXT");
    EXPECT_TRUE(std::equal(before.begin() + 6 * 512, before.end(), after.begin() + 6 * 512));
    v.Remove_File(2);
    after = v.Logical_Blocks();
    EXPECT_EQ(Slot_Word(after, 0, 16), 1);
    EXPECT_EQ(Slot_Name(after, 2), "C.TEXT");
    EXPECT_EQ(Slot_Word(after, 2, 0), 14);  // C.TEXT's own blocks, whole
    EXPECT_EQ(Slot_Name(after, 3), "C.TEXT");
    // A file written into B.TEXT's gap goes in block order, before the stale slots.
    v.Write_Next_File_At(10);
    EXPECT_EQ(v.Add_Text_File("D.TEXT", "d\n"), 2);
    after = v.Logical_Blocks();
    EXPECT_EQ(Slot_Word(after, 0, 16), 2);
    EXPECT_EQ(Slot_Name(after, 2), "D.TEXT");
    EXPECT_EQ(Slot_Word(after, 2, 0), 10);
    EXPECT_EQ(Slot_Name(after, 3), "C.TEXT");
}

// A directory copy: the header says the directory ends at block 10, blocks 6 to 9 hold the
// same 2048 bytes as 2 to 5, and the first file begins at 10.
TEST(Volume_Builder, A_Kept_Directory_Copy_Lies_In_Blocks_6_To_9) {
    builder::Volume_Builder v("DUP");
    v.Keep_Directory_Copy();
    EXPECT_EQ(v.Add_Text_File("A.TEXT", "a\n"), 1);
    const std::vector<uint8_t> blocks = v.Logical_Blocks();
    EXPECT_EQ(Slot_Word(blocks, 0, 2), 10);
    EXPECT_EQ(Slot_Word(blocks, 1, 0), 10);
    EXPECT_TRUE(
        std::equal(blocks.begin() + 2 * 512, blocks.begin() + 6 * 512, blocks.begin() + 6 * 512));
    EXPECT_THROW(v.Keep_Directory_Copy(), std::runtime_error);
}

}  // namespace
