#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogue/menu_run.h"
#include "volume/open_volume.h"

namespace dialogue_test {
namespace {

const std::string Heading = "                   Directory of : ";

builder::Volume_Builder Named(const std::string& name) {
    builder::Volume_Builder volume(name);
    volume.Add_Text_File("A.TEXT", "x\n");
    return volume;
}

struct Drive_Case {
    const char* Answer;
    const char* Volume_Seen;
};

class Drive_Answer : public testing::TestWithParam<Drive_Case> {};

TEST_P(Drive_Answer, SelectsTheDrive) {
    Menu_Run run(Named("ADISK"));
    platform::Memory_Disk b(Named("BDISK").Raw_Image());
    run.Machine.Disk.Bind(1, &b);
    run.Run({"4", GetParam().Answer});
    EXPECT_EQ(run.Last().Row_Text(0), Heading + GetParam().Volume_Seen);
}

INSTANTIATE_TEST_SUITE_P(Letters, Drive_Answer,
                         testing::Values(Drive_Case{"a", "ADISK"}, Drive_Case{"A", "ADISK"},
                                         Drive_Case{"b", "BDISK"}, Drive_Case{"B", "BDISK"},
                                         Drive_Case{"bravo", "BDISK"}));

// A volume of another order and size, in drive B as the start-up presents it: the menu
// lists it as it lists a PC floppy.
TEST(Drive_Question, An_Apple_Disk_In_DOS_33_Order_Is_Listed_Like_A_Floppy) {
    builder::Volume_Builder apple("APPLE", 280);
    apple.Add_Text_File("ONE.TEXT", "x\n");
    apple.Add_Data_File("TWO.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    volume::Opened_Volume opened = volume::Open_Volume(
        image::Raw_Image_Of(apple.Raw_Image(builder::Block_Order::Dos_33), "apple.do"), {});
    ASSERT_TRUE(opened.Disk()) << opened.Error;
    ASSERT_EQ(opened.Shape.Reading.Order, image::Block_Order::Dos_33);
    Menu_Run run(Named("ADISK"));
    run.Machine.Disk.Bind(1, opened.Disk());
    run.Run({"4", "b"});
    EXPECT_EQ(run.Last().Row_Text(0), Heading + "APPLE");
    EXPECT_TRUE(Shows(run.Last(), 2, 0, "ONE.TEXT            TWO.SASU")) << run.Last().Row_Text(2);
}

TEST(Drive_Question, RejectedAnswersPutTheCursorBackAndAskAgain) {
    Menu_Run run(Named("ADISK"));
    platform::Memory_Disk b(Named("BDISK").Raw_Image());
    run.Machine.Disk.Bind(1, &b);
    const std::vector<std::string> rejected = {"c", "C", "1", "", " a"};
    std::vector<std::string> lines = {"4"};
    lines.insert(lines.end(), rejected.begin(), rejected.end());
    lines.push_back("b");
    run.Run(lines);

    const auto& first = run.Asked(1);
    EXPECT_TRUE(Shows(first, 17, 15, "Which drive (A, B) is UCSD p-System disk in ? "));
    EXPECT_EQ(Cursor(first), std::make_pair(17, 61));
    for (std::size_t k = 2; k <= 1 + rejected.size(); ++k) {
        EXPECT_EQ(Cursor(run.Asked(k)), std::make_pair(17, 61)) << k;
        EXPECT_TRUE(Shows(run.Asked(k), 17, 15, "Which drive (A, B) is UCSD p-System disk in ? "));
    }
    EXPECT_EQ(run.Last().Row_Text(0), Heading + "BDISK");
}

// Five TEXT files and three SASU files, with a code file among them.
builder::Volume_Builder Mixed() {
    builder::Volume_Builder volume("MIXED");
    volume.Add_Text_File("T1.TEXT", "a\n");
    volume.Add_Text_File("T2.TEXT", "a\n");
    volume.Add_File("PROG.CODE", builder::Kind::Code, std::vector<uint8_t>(512, 1));
    volume.Add_Text_File("T3.TEXT", "a\n");
    volume.Add_Data_File("S1.SASU", 8, builder::Sa_Setup_Body(8, 1, 1));
    volume.Add_Text_File("T4.TEXT", "a\n");
    volume.Add_Data_File("S2.SASU", 8, builder::Sa_Setup_Body(8, 1, 2));
    volume.Add_Text_File("T5.TEXT", "a\n");
    volume.Add_Data_File("S3.SASU", 8, builder::Sa_Setup_Body(8, 1, 3));
    return volume;
}

struct Listing_Case {
    const char* Item;
    std::vector<std::string> Names;  // in the order they fill the columns from (2, 0)
};

class Listing : public testing::TestWithParam<Listing_Case> {};

TEST_P(Listing, FillsFourColumnsRowByRowWithoutGaps) {
    Menu_Run run(Mixed());
    run.Run({GetParam().Item, "a"});
    const auto& s = run.Last();
    EXPECT_EQ(s.Row_Text(0), Heading + "MIXED");
    EXPECT_TRUE(Row_Blank(s, 1));

    std::vector<std::string> expected(2 * 4);
    const auto& names = GetParam().Names;
    for (std::size_t i = 0; i < names.size(); ++i)
        expected[i] = names[i];
    for (std::size_t i = 0; i < expected.size(); ++i) {
        int row = 2 + static_cast<int>(i / 4);
        int column = 20 * static_cast<int>(i % 4);
        std::string cell = Text_At(s, row, column, 20);
        EXPECT_EQ(cell, expected[i] + std::string(20 - expected[i].size(), ' '))
            << row << "," << column;
    }
    for (int row = 4; row <= 21; ++row)
        EXPECT_TRUE(Row_Blank(s, row)) << row;
    EXPECT_EQ(s.Text().find("PROG"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, Listing,
                         testing::Values(
                             // Item 4, mode 2: both classes in directory order.
                             Listing_Case{"4",
                                          {"T1.TEXT", "T2.TEXT", "T3.TEXT", "S1.SASU", "T4.TEXT",
                                           "S2.SASU", "T5.TEXT", "S3.SASU"}},
                             // Item 1, mode 0: TEXT only.
                             Listing_Case{"1",
                                          {"T1.TEXT", "T2.TEXT", "T3.TEXT", "T4.TEXT", "T5.TEXT"}},
                             // Item 2, mode 1: data and setup files only.
                             Listing_Case{"2", {"S1.SASU", "S2.SASU", "S3.SASU"}}));

struct Empty_Case {
    const char* Item;
    bool Unreadable;  // else a volume with no files
};

class Empty_Directory : public testing::TestWithParam<Empty_Case> {};

TEST_P(Empty_Directory, ShowsTheHeadingAndDirectoryIsEmpty) {
    builder::Volume_Builder volume =
        GetParam().Unreadable ? Mixed() : builder::Volume_Builder("NONE");
    Menu_Run run(volume);
    if (GetParam().Unreadable)
        run.Disk.Fail(0, 0, 3, 0x80);
    run.Run({GetParam().Item, "a"});

    std::string item = GetParam().Item;
    if (item == "4") {
        // The listing stays up under the pause.
        const auto& s = run.Last();
        EXPECT_TRUE(s.Row_Bytes(0).starts_with(Heading));
        EXPECT_TRUE(Shows(s, 23, 21, " Directory is empty."));
        for (int row = 1; row <= 22; ++row)
            EXPECT_TRUE(Row_Blank(s, row)) << row;
        EXPECT_TRUE(Shows(s, 24, 21, "Press return key to see menu"));
    } else {
        // Items 1 and 2 go straight back to the title screen, asking nothing more.
        ASSERT_EQ(run.Questions(), 3u);
        EXPECT_EQ(run.Last().Row_Bytes(3), run.Asked(0).Row_Bytes(3));
        EXPECT_EQ(run.Last().Row_Bytes(11), run.Asked(0).Row_Bytes(11));
        EXPECT_EQ(Cursor(run.Last()), std::make_pair(17, 37));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Empty_Directory,
                         testing::Values(Empty_Case{"4", true}, Empty_Case{"4", false},
                                         Empty_Case{"1", true}, Empty_Case{"2", false}));

}  // namespace
}  // namespace dialogue_test
