#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "dialogue/menu_run.h"

namespace dialogue_test {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

TEST(Title, BoxTitlesAndMenuStandAtTheirPlaces) {
    Menu_Run run;
    EXPECT_EQ(run.Run({}), 0);
    const auto& s = run.Asked(0);

    EXPECT_EQ(s.At(3, 12).Char, 0xC9);
    EXPECT_EQ(s.At(3, 64).Char, 0xBB);
    EXPECT_EQ(s.At(19, 12).Char, 0xC8);
    EXPECT_EQ(s.At(19, 64).Char, 0xBC);
    for (int column = 13; column <= 63; ++column) {
        EXPECT_EQ(s.At(3, column).Char, 0xCD) << column;
        EXPECT_EQ(s.At(19, column).Char, 0xCD) << column;
    }
    for (int row = 4; row <= 18; ++row) {
        EXPECT_EQ(s.At(row, 12).Char, 0xBA) << row;
        EXPECT_EQ(s.At(row, 64).Char, 0xBA) << row;
        EXPECT_EQ(s.At(row, 11).Char, ' ') << row;
        EXPECT_EQ(s.At(row, 65).Char, ' ') << row;
    }

    EXPECT_TRUE(Shows(s, 5, 18, "UCSD p-System to DOS file conversion"));
    EXPECT_TRUE(Shows(s, 6, 13, "                    For "));
    EXPECT_TRUE(Shows(s, 7, 18, "   Zentravo Data and Setup files"));
    EXPECT_TRUE(Shows(s, 8, 18, "           Version 1.0"));

    EXPECT_TRUE(Shows(s, 10, 13, "      Selections "));
    EXPECT_TRUE(Shows(s, 11, 18, "     1  -  Convert a single TEXT file."));
    EXPECT_TRUE(Shows(s, 12, 18, "     2  -  Convert a single VEXA file."));
    EXPECT_TRUE(Shows(s, 13, 18, "     3  -  Convert all VEXA files."));
    EXPECT_TRUE(Shows(s, 14, 18, "     4  -  Directory of p-System files."));
    EXPECT_TRUE(Shows(s, 15, 18, "     5  -  Quit."));
    EXPECT_EQ(Text_At(s, 16, 13, 51), std::string(51, ' '));
    EXPECT_TRUE(Shows(s, 17, 13, "       Your Selection ? "));
    EXPECT_EQ(Cursor(s), std::make_pair(17, 37));

    for (int row : {0, 1, 2, 20, 21, 22, 24})
        EXPECT_TRUE(Row_Blank(s, row)) << row;
    // The current directory after the label, on the same row.
    std::string row23 = s.Row_Text(23);
    ASSERT_TRUE(row23.starts_with("Default drive and path : C:\\")) << row23;
    std::string last = std::filesystem::path(run.Dir.Path()).filename().string();
    EXPECT_TRUE(Lower(row23).ends_with(Lower(last))) << row23;
}

// The label stays on row 23; a path longer than 54 characters goes to row 24 instead.
class Path_Row : public testing::TestWithParam<int> {};

TEST_P(Path_Row, FollowsThePathLength) {
    const int wanted = GetParam();
    Menu_Run run;
    std::string here = std::filesystem::current_path().string();
    // "C:" and the host path with backslashes, then "\" and the new directory.
    int name_length = wanted - static_cast<int>(here.size()) - 2 - 1;
    if (name_length < 1)
        GTEST_SKIP() << "temporary directory path too long";
    std::string sub = run.Dir.File(std::string(static_cast<std::size_t>(name_length), 'D'));
    std::filesystem::create_directory(sub);
    test_support::Current_Directory_Guard inside(sub);

    run.Run({});
    const auto& s = run.Asked(0);
    if (wanted <= 54) {
        EXPECT_EQ(s.Row_Text(23).size(), 25u + static_cast<std::size_t>(wanted)) << s.Row_Text(23);
        EXPECT_TRUE(Shows(s, 23, 25, "C:\\"));
        EXPECT_TRUE(Row_Blank(s, 24));
    } else {
        EXPECT_EQ(s.Row_Text(23), "Default drive and path :");
        EXPECT_EQ(s.Row_Text(24).size(), static_cast<std::size_t>(wanted)) << s.Row_Text(24);
        EXPECT_TRUE(Shows(s, 24, 0, "C:\\"));
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Path_Row, testing::Values(54, 55));

// The host names its directories in UTF-8; the screen shows them as code page 437, and a
// directory longer than DOS holds as its last components.
TEST(Title, ShowsTheHostDirectoryInTheCodePageAndShortened) {
    Menu_Run run;
    const std::string accented = run.Dir.File("café");
    std::filesystem::create_directory(accented);
    {
        test_support::Current_Directory_Guard inside(accented);
        run.Run({});
        EXPECT_TRUE(run.Asked(0).Row_Bytes(23).find("\\caf\x82 ") != std::string::npos)
            << run.Asked(0).Row_Text(23);
        EXPECT_TRUE(run.Asked(0).Row_Text(23).ends_with("\\café")) << run.Asked(0).Row_Text(23);
    }
    const std::string deep = accented + "/" + std::string(50, 'x') + "/last";
    std::filesystem::create_directories(deep);
    Menu_Run again;
    test_support::Current_Directory_Guard still(deep);
    again.Run({});
    EXPECT_EQ(again.Asked(0).Row_Text(24), "C:\\...\\" + std::string(50, 'x') + "\\last");
}

class Bad_Selection : public testing::TestWithParam<const char*> {};

TEST_P(Bad_Selection, PutsTheCursorBackAndLeavesTheMenu) {
    Menu_Run run;
    EXPECT_EQ(run.Run({GetParam()}), 0);
    ASSERT_EQ(run.Questions(), 2u);
    EXPECT_EQ(Cursor(run.Asked(1)), std::make_pair(17, 37));
    for (int row = 3; row <= 16; ++row) {
        EXPECT_EQ(run.Asked(1).Row_Bytes(row), run.Asked(0).Row_Bytes(row)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, Bad_Selection, testing::Values("", " 1", "x", "6", "0", "Q"));

TEST(Selection, FirstCharacterOfTheLineCounts) {
    for (const char* line : {"12", "1x", "4 and more"}) {
        Menu_Run run;
        run.Run({line});
        // The drive question of items 1 and 4.
        EXPECT_TRUE(Shows(run.Last(), 17, 15, "Which drive (A, B) is UCSD p-System disk in ? "))
            << line;
    }
}

TEST(Selection, ItemFiveEndsWithABlankScreen) {
    Menu_Run run;
    EXPECT_EQ(run.Run({"5", "4"}), 0);
    EXPECT_EQ(run.Questions(), 1u);  // nothing read after the 5
    EXPECT_TRUE(Screen_Blank(run.Machine.Screen));
    EXPECT_EQ(Cursor(run.Machine.Screen), std::make_pair(0, 0));
}

TEST(Selection, EndOfInputAtAnyQuestionEndsAsItemFive) {
    builder::Volume_Builder volume("WORK");
    volume.Add_Text_File("A.TEXT", "x\n");
    const std::vector<std::vector<std::string>> scripts = {
        {}, {"4"}, {"4", "a"}, {"1", "a"}, {"1", "a", "a.text"}, {"3"}};
    for (const auto& script : scripts) {
        Menu_Run run(volume);
        EXPECT_EQ(run.Run(script), 0) << script.size();
        EXPECT_TRUE(Screen_Blank(run.Machine.Screen)) << script.size();
        EXPECT_EQ(Cursor(run.Machine.Screen), std::make_pair(0, 0)) << script.size();
    }
}

TEST(Selection, ItemFourWaitsAtRow24ThenRedrawsTheTitle) {
    builder::Volume_Builder volume("WORK");
    volume.Add_Text_File("A.TEXT", "x\n");
    Menu_Run run(volume);
    run.Run({"4", "a", "anything"});
    ASSERT_EQ(run.Questions(), 4u);
    EXPECT_TRUE(Shows(run.Asked(2), 24, 21, "Press return key to see menu"));
    EXPECT_EQ(Cursor(run.Asked(2)), std::make_pair(24, 49));
    EXPECT_EQ(run.Last().Row_Bytes(3), run.Asked(0).Row_Bytes(3));
    EXPECT_EQ(run.Last().Row_Bytes(11), run.Asked(0).Row_Bytes(11));
    EXPECT_EQ(Cursor(run.Last()), std::make_pair(17, 37));
}

TEST(Program, FatalStopLeavesItsMessageAndGivesStatusOne) {
    builder::Volume_Builder volume("WORK");
    volume.Add_Text_File("A.TEXT", "hello\n");
    // Claims more bytes in its last block than a block holds.
    volume.Entry_At(1).Last_Block_Bytes = 600;
    Menu_Run run(volume);
    std::string note;
    run.Input.Lines = {"1", "a", "a.text", "out.txt"};
    EXPECT_EQ(dialogue::Run_Menu_Program(run.Volume, &note), 1);
    EXPECT_NE(run.Machine.Screen.Text().find("Died in Get_Byte"), std::string::npos)
        << run.Machine.Screen.Text();
    // Standard error then names the file and what became of it.
    EXPECT_EQ(note,
              "psconv: A.TEXT: its directory entry claims more bytes than its blocks on the "
              "volume hold (600 bytes in its last block, which holds 512); OUT.TXT removed");
    EXPECT_FALSE(run.Output_Exists("OUT.TXT"));
}

}  // namespace
}  // namespace dialogue_test
