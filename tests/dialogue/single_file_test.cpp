#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/menu_run.h"

namespace dialogue_test {
namespace {

using test_support::Write_Host_File;

builder::Volume_Builder Text_Volume() {
    builder::Volume_Builder volume("WORK");
    volume.Add_Text_File("A.TEXT", "hello\n");
    volume.Add_Data_File("RUN1.SASU", 8, builder::Sa_Setup_Body(8, 1, 7));
    return volume;
}

TEST(Single_File, NotFoundTryAgainThenConverts) {
    Menu_Run run(Text_Volume());
    run.Run({"1", "a", "abcdefghijklmnopqrst", "y", "a.text", "OUT.TXT", "n"});
    ASSERT_EQ(run.Questions(), 8u);

    const auto& name = run.Asked(2);
    EXPECT_TRUE(Shows(name, 22, 0, " UCSD p-System file to convert : "));
    EXPECT_EQ(Cursor(name), std::make_pair(22, 33));
    EXPECT_TRUE(Shows(name, 2, 0, "A.TEXT "));
    EXPECT_TRUE(Row_Blank(name, 23));
    EXPECT_TRUE(Row_Blank(name, 24));

    // The typed name is upper-cased and cut to 15 characters.
    const auto& not_found = run.Asked(3);
    EXPECT_EQ(not_found.Row_Text(22), " Cannot find UCSD p_System file : ABCDEFGHIJKLMNO");
    EXPECT_EQ(not_found.Row_Bytes(23), " Try again (Y or N) ? " + std::string(58, ' '));
    EXPECT_EQ(Cursor(not_found), std::make_pair(23, 22));
    EXPECT_TRUE(Row_Blank(not_found, 24));

    // Back to the name question; the listing is not redrawn.
    const auto& again = run.Asked(4);
    EXPECT_EQ(again.Row_Text(22), " UCSD p-System file to convert :");
    EXPECT_TRUE(Row_Blank(again, 23));
    EXPECT_TRUE(Row_Blank(again, 24));
    EXPECT_EQ(again.Row_Bytes(2), name.Row_Bytes(2));

    const auto& dos_name = run.Asked(5);
    EXPECT_EQ(dos_name.Row_Text(23), " New DOS file name :");
    EXPECT_EQ(Cursor(dos_name), std::make_pair(23, 21));

    // A conversion without problems goes on at once.
    const auto& another = run.Asked(6);
    EXPECT_EQ(another.Row_Text(23), " Convert another file (Y or N) ?");
    EXPECT_EQ(Cursor(another), std::make_pair(23, 33));
    EXPECT_TRUE(Row_Blank(another, 24));
    EXPECT_EQ(Bytes_Text(run.Output("OUT.TXT")), "hello\r\n");

    // Done: the title screen and menu.
    EXPECT_EQ(run.Last().Row_Bytes(3), run.Asked(0).Row_Bytes(3));
    EXPECT_EQ(Cursor(run.Last()), std::make_pair(17, 37));
}

TEST(Single_File, AnotherFileAsksForTheNameAgain) {
    Menu_Run run(Text_Volume());
    run.Run({"1", "a", "a.text", "one.txt", "Y", "A.TEXT", "two.txt", "n"});
    EXPECT_EQ(Bytes_Text(run.Output("ONE.TXT")), "hello\r\n");
    EXPECT_EQ(Bytes_Text(run.Output("TWO.TXT")), "hello\r\n");
    EXPECT_EQ(run.Asked(5).Row_Text(22), " UCSD p-System file to convert :");
}

TEST(Single_File, NameWithTrailingBlankIsNotFound) {
    Menu_Run run(Text_Volume());
    run.Run({"1", "a", "a.text "});
    EXPECT_TRUE(Shows(run.Last(), 23, 0, " Try again (Y or N) ? "));
}

// An existing DOS file: the warning, and only a yes replaces it.
struct Overwrite_Case {
    const char* Answer;
    bool Replaced;
};

class Overwrite : public testing::TestWithParam<Overwrite_Case> {};

TEST_P(Overwrite, OnlyYesReplacesTheReadOnlyFile) {
    Menu_Run run(Text_Volume());
    std::string old_file = run.Dir.File("OUT.TXT");
    Write_Host_File(old_file, {'o', 'l', 'd'});
    ASSERT_EQ(chmod(old_file.c_str(), 0444), 0);

    run.Run({"1", "a", "a.text", "out.txt", GetParam().Answer, "n"});
    ASSERT_EQ(run.Questions(), 7u);
    const auto& warning = run.Asked(4);
    EXPECT_EQ(warning.Row_Text(22), " WARNING - DOS file exists - continue (Y or N) ?");
    EXPECT_EQ(Cursor(warning), std::make_pair(22, 49));
    EXPECT_EQ(run.Asked(5).Row_Text(23), " Convert another file (Y or N) ?");

    std::string expected = GetParam().Replaced ? "hello\r\n" : "old";
    EXPECT_EQ(Bytes_Text(run.Output("OUT.TXT")), expected);
}

INSTANTIATE_TEST_SUITE_P(Answers, Overwrite,
                         testing::Values(Overwrite_Case{"y", true}, Overwrite_Case{"Y", true},
                                         Overwrite_Case{"yes", true}, Overwrite_Case{"n", false},
                                         Overwrite_Case{"N", false}, Overwrite_Case{"", false},
                                         Overwrite_Case{" y", false}));

TEST(Single_File, TypedNameWithDotsMakesTheStrippedFile) {
    Menu_Run run(Text_Volume());
    run.Run({"1", "a", "a.text", "my.data.txt", "n"});
    EXPECT_EQ(Bytes_Text(run.Output("MYDATA.TXT")), "hello\r\n");
}

// "." and ".." keep their DOS meaning: only the last component loses its surplus dots.
TEST(Single_File, TypedPathsLandWhereDOSPutsThem) {
    struct Case {
        const char* Typed;
        const char* Lands;  // under the test's directory
    };
    const Case cases[] = {
        {"..\\dottest.txt", "one/two/DOTTEST.TXT"},
        {".\\dottest.txt", "one/two/three/DOTTEST.TXT"},
        {"sub\\..\\dottest.txt", "one/two/three/DOTTEST.TXT"},
        {"a.b.c.txt", "one/two/three/ABC.TXT"},
        {"..\\a.b.txt", "one/two/AB.TXT"},
        {"../../../dot.test.txt", "DOTTEST.TXT"},
        {"sub.d\\a.b.txt", "one/two/three/SUB.D/AB.TXT"},
    };
    for (const Case& c : cases) {
        Menu_Run run(Text_Volume());
        const std::string three = run.Dir.File("one/two/three");
        std::filesystem::create_directories(three + "/sub");
        std::filesystem::create_directories(three + "/SUB.D");
        run.Files.Set_Current_Directory(three);
        run.Run({"1", "a", "a.text", c.Typed, "n"});
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(run.Dir.Path())) {
            if (e.is_regular_file())
                files.push_back(std::filesystem::relative(e.path(), run.Dir.Path()).string());
        }
        EXPECT_EQ(files, std::vector<std::string>{c.Lands}) << c.Typed;
    }
}

TEST(Single_File, NameFreeFollowsFindFile) {
    Menu_Run run(Text_Volume());
    Write_Host_File(run.Dir.File("THERE.DAT"), {1});
    Write_Host_File(run.Dir.File("HIDDEN.DAT"), {1});
    ASSERT_EQ(chmod(run.Dir.File("HIDDEN.DAT").c_str(), 0444), 0);
    dialogue::Dialogue d(run.Volume);
    EXPECT_FALSE(dialogue::DOS_Name_Free(d, units::LString<80>("THERE.DAT")));
    EXPECT_FALSE(dialogue::DOS_Name_Free(d, units::LString<80>("HIDDEN.DAT")));
    EXPECT_FALSE(dialogue::DOS_Name_Free(d, units::LString<80>("*.DAT")));
    EXPECT_TRUE(dialogue::DOS_Name_Free(d, units::LString<80>("ABSENT.DAT")));
    EXPECT_TRUE(dialogue::DOS_Name_Free(d, units::LString<80>("NODIR\\THERE.DAT")));
}

// The name of a data file in item 1 goes to the TEXT converter, and of a TEXT file in
// item 2 to the data converter, which refuses it on the screen: that message stays up
// until the user has pressed return.
TEST(Single_File, ProblemIsShownUntilReturnIsPressed) {
    Menu_Run run(Text_Volume());
    run.Run({"2", "a", "a.text", "out.dat", "", "n"});
    ASSERT_EQ(run.Questions(), 7u);
    const auto& pause = run.Asked(4);
    EXPECT_TRUE(Shows(pause, 12, 18, " User written file."));
    EXPECT_EQ(pause.Row_Text(24), " Press return key to continue");
    EXPECT_EQ(Cursor(pause), std::make_pair(24, 29));
    EXPECT_FALSE(run.Output_Exists("OUT.DAT"));
    EXPECT_TRUE(Shows(run.Asked(5), 23, 0, " Convert another file (Y or N) ? "));
}

TEST(Single_File, UnreadableBlockIsShownUntilReturnIsPressed) {
    builder::Volume_Builder volume = Text_Volume();
    // The first page of A.TEXT follows its two header blocks.
    builder::Physical_Sector page = builder::Block_To_Sector(volume.Entry_At(1).First_Block + 2);
    Menu_Run run(volume);
    run.Disk.Fail(page.Track, page.Head, page.Sector, 0x10);
    run.Run({"1", "a", "a.text", "out.txt", "", "n"});
    ASSERT_EQ(run.Questions(), 7u);
    const auto& pause = run.Asked(4);
    EXPECT_NE(pause.Text().find("*** Error  ***  00000000000010"), std::string::npos)
        << pause.Text();
    EXPECT_EQ(pause.Row_Text(24), " Press return key to continue");
    EXPECT_TRUE(Shows(run.Asked(5), 23, 0, " Convert another file (Y or N) ? "));
}

}  // namespace
}  // namespace dialogue_test
