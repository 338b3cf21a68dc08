#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/menu_run.h"

namespace dialogue_test {
namespace {

using test_support::Write_Host_File;

std::vector<uint8_t> Setup_Body(uint32_t seed) {
    return builder::Sa_Setup_Body(8, 1, seed);
}

builder::Volume_Builder Data_Volume() {
    builder::Volume_Builder volume("DATA");
    volume.Add_Data_File("RUN1.SASU", 8, Setup_Body(1));
    volume.Add_Text_File("NOTES.TEXT", "x\n");
    volume.Add_Data_File("A.B.SADA", 8, builder::Sa_Data_Body(8, 1, 2, 3, 2));
    volume.Add_File("PROG.CODE", builder::Kind::Code, std::vector<uint8_t>(512, 1));
    volume.Add_Data_File("LAB.TADA", 1, builder::Ta_Data_Body(3));
    return volume;
}

bool Is_Menu(const platform::Screen_Model& s) {
    return Shows(s, 10, 18, " Selections") && Shows(s, 17, 18, "  Your Selection ? ") &&
           Cursor(s) == std::make_pair(17, 37);
}

TEST(Batch, DerivesTheNamesAndConvertsWithoutPausing) {
    Menu_Run run(Data_Volume());
    run.Run({"3", "a"});
    ASSERT_EQ(run.Questions(), 3u);
    EXPECT_TRUE(Is_Menu(run.Last()));
    for (const char* name : {"RUN1.SAS", "AB.SAD", "LAB.TAD"}) {
        ASSERT_TRUE(run.Output_Exists(name)) << name;
        EXPECT_EQ(run.Output(name).size() % 512, 0u) << name;
        EXPECT_FALSE(run.Output(name).empty()) << name;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(run.Dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 3u);
}

TEST(Batch, ExistingFileAnsweredNoIsPassedOver) {
    Menu_Run run(Data_Volume());
    Write_Host_File(run.Dir.File("RUN1.SAS"), {'o', 'l', 'd'});
    run.Run({"3", "a", "n"});
    ASSERT_EQ(run.Questions(), 4u);

    const auto& s = run.Asked(2);
    EXPECT_TRUE(Shows(s, 10, 18, " UCSD p-System file : RUN1.SASU"));
    EXPECT_TRUE(Shows(s, 12, 18, " New DOS name : RUN1.SAS"));
    EXPECT_TRUE(Shows(s, 14, 14, "WARNING - DOS file exists - continue (Y or N) ? "));
    EXPECT_EQ(s.At(14, 13).Char, ' ');
    EXPECT_EQ(Cursor(s), std::make_pair(14, 62));
    // The rest of the menu window was blanked.
    EXPECT_EQ(Text_At(s, 11, 13, 51), std::string(51, ' '));
    EXPECT_EQ(Text_At(s, 16, 13, 51), std::string(51, ' '));
    EXPECT_EQ(Text_At(s, 17, 13, 51), std::string(51, ' '));

    EXPECT_EQ(Bytes_Text(run.Output("RUN1.SAS")), "old");
    EXPECT_TRUE(run.Output_Exists("AB.SAD"));
    EXPECT_TRUE(run.Output_Exists("LAB.TAD"));
    EXPECT_TRUE(Is_Menu(run.Last()));
}

TEST(Batch, ExistingReadOnlyFileAnsweredYesIsReplaced) {
    Menu_Run run(Data_Volume());
    std::string old_file = run.Dir.File("RUN1.SAS");
    Write_Host_File(old_file, {'o', 'l', 'd'});
    std::filesystem::permissions(old_file, std::filesystem::perms::owner_read);
    run.Run({"3", "a", "y"});
    EXPECT_EQ(run.Output("RUN1.SAS").size() % 512, 0u);
    EXPECT_GT(run.Output("RUN1.SAS").size(), 3u);
}

struct Closing_Case {
    bool Only_Text;  // else a volume with no files
    int Message_Row;
    const char* Message;
};

class Nothing_To_Convert : public testing::TestWithParam<Closing_Case> {};

TEST_P(Nothing_To_Convert, SaysSoAndWaitsBeforeTheMenu) {
    builder::Volume_Builder volume("EMPTY");
    if (GetParam().Only_Text) {
        volume.Add_Text_File("A.TEXT", "x\n");
        volume.Add_Text_File("B.TEXT", "y\n");
    }
    Menu_Run run(volume);
    run.Run({"3", "a", "whatever"});
    ASSERT_EQ(run.Questions(), 4u);
    const auto& s = run.Asked(2);
    int row = GetParam().Message_Row;
    EXPECT_TRUE(Shows(s, row, 13, "     " + std::string(GetParam().Message) + " "));
    EXPECT_TRUE(Shows(s, row + 2, 13, "      Press return key to see menu "));
    EXPECT_EQ(Cursor(s), std::make_pair(row + 2, 47));
    for (int other = 10; other <= 17; ++other) {
        if (other == row || other == row + 2)
            continue;
        EXPECT_EQ(Text_At(s, other, 13, 51), std::string(51, ' ')) << other;
    }
    EXPECT_TRUE(Is_Menu(run.Last()));
    EXPECT_TRUE(std::filesystem::is_empty(run.Dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(Volumes, Nothing_To_Convert,
                         testing::Values(Closing_Case{true, 11, " No SETUP or DATA files found."},
                                         Closing_Case{false, 12, " Directory is empty."}));

TEST(Batch, FailedDirectoryReadShowsTheStatusAndNoMenu) {
    Menu_Run run(Data_Volume());
    run.Disk.Fail(0, 0, 3, 0x80);
    run.Run({"3", "a", "x"});
    ASSERT_EQ(run.Questions(), 4u);
    const auto& s = run.Asked(2);
    // Where the drive answer left the cursor, then a line end.
    EXPECT_TRUE(Shows(s, 18, 0, "ERROR  00000000000080 ")) << s.Text();
    EXPECT_EQ(Text_At(s, 18, 21, 43), std::string(43, ' '));
    EXPECT_EQ(Cursor(s), std::make_pair(19, 0));
    EXPECT_TRUE(Shows(s, 17, 15, "Which drive (A, B) is UCSD p-System disk in ? a"));
    EXPECT_TRUE(std::filesystem::is_empty(run.Dir.Path()));
    // The next selection is read there, without a redraw.
    EXPECT_TRUE(Shows(run.Asked(3), 17, 15, "Which drive"));
}

TEST(Batch, ProblemIsShownUntilReturnIsPressed) {
    builder::Volume_Builder volume = Data_Volume();
    builder::Physical_Sector header = builder::Block_To_Sector(volume.Entry_At(1).First_Block);
    Menu_Run run(volume);
    run.Disk.Fail(header.Track, header.Head, header.Sector, 0x10);
    run.Run({"3", "a", ""});
    ASSERT_EQ(run.Questions(), 4u);
    const auto& s = run.Asked(2);
    EXPECT_TRUE(Shows(s, 12, 18, " New DOS name : RUN1.SAS*** Error  ***  00000000000010"))
        << s.Text();
    EXPECT_TRUE(Shows(s, 13, 18, " Press return key to continue")) << s.Text();
    EXPECT_EQ(Cursor(s), std::make_pair(13, 47));
    // After the return the batch goes on with the other files.
    EXPECT_TRUE(run.Output_Exists("AB.SAD"));
    EXPECT_TRUE(run.Output_Exists("LAB.TAD"));
    EXPECT_TRUE(Is_Menu(run.Last()));
}

// The echo of a long answer runs past the menu window, over the box and the rows below it
// (the console echoes 127 characters); when the batch is done the screen is the title
// screen with the menu again, whatever was typed.
TEST(Batch, EndsOnTheWholeTitleScreenAfterLongAnswers) {
    const std::string tail(299, 'x');
    struct Case {
        const char* What;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"a long selection", {"3" + tail, "a", "n"}},
        {"a long rejected selection first", {std::string(300, 'x'), "3", "a", "n"}},
        {"a long drive answer", {"3", "a" + tail, "n"}},
        {"a long answer to the warning", {"3", "a", "y" + tail}},
        {"a short answer to the warning", {"3", "a", "yes"}},  // typed over the box's side
    };
    builder::Volume_Builder volume("DATA");
    volume.Add_Data_File("RUN1.SASU", 8, Setup_Body(1));
    for (const Case& c : cases) {
        Menu_Run run(volume);
        Write_Host_File(run.Dir.File("RUN1.SAS"), {'o', 'l', 'd'});
        run.Run(c.Lines);
        const auto& title = run.Asked(0);
        for (int row = 0; row < platform::Screen_Model::Rows; ++row)
            EXPECT_EQ(run.Last().Row_Bytes(row), title.Row_Bytes(row)) << c.What << ", row " << row;
        EXPECT_EQ(Cursor(run.Last()), std::make_pair(17, 37)) << c.What;
    }
}

// Names stored on the disk that would leave the current directory, name no single file,
// or make a hidden one (..SASU gives .SAS), are passed over with a message; nothing is
// written for them anywhere.
TEST(Batch, HostileStoredNamesArePassedOver) {
    const std::vector<std::string> hostile = {"\\PSCVX1.SASU",   "/TMP/PSCV2.SASU", "C:PSCVX3.SASU",
                                              "SUB\\PSCV4.SASU", "PS\x01VX5.SASU",  "*.SASU",
                                              "..\\PSCV7.SASU",  "..SASU",          "...SADA"};
    builder::Volume_Builder volume("EVIL");
    for (const auto& name : hostile)
        volume.Add_Data_File(name, 8, Setup_Body(5));
    volume.Add_Data_File("GOOD.SASU", 8, Setup_Body(6));

    Menu_Run run(volume);
    std::filesystem::create_directory(run.Dir.File("SUB"));
    Write_Host_File(run.Dir.File("OTHER.SAS"), {'o', 'l', 'd'});
    std::vector<std::string> lines = {"3", "a"};
    for (std::size_t i = 0; i < hostile.size(); ++i)
        lines.push_back("");
    run.Run(lines);

    ASSERT_EQ(run.Questions(), 3 + hostile.size());
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        const auto& s = run.Asked(2 + i);
        EXPECT_TRUE(Shows(s, 10, 40, hostile[i])) << i;
        EXPECT_TRUE(Shows(s, 14, 14, "Not a plain DOS file name - file passed over.")) << i;
        EXPECT_TRUE(Shows(s, 16, 18, " Press return key to continue")) << i;
    }
    EXPECT_TRUE(run.Output_Exists("GOOD.SAS"));
    EXPECT_EQ(Bytes_Text(run.Output("OTHER.SAS")), "old");
    EXPECT_TRUE(std::filesystem::is_empty(run.Dir.File("SUB")));
    for (const char* outside : {"/PSCVX1.SAS", "/tmp/PSCV2.SAS", "/PSCV7.SAS"}) {
        EXPECT_FALSE(test_support::Host_File_Exists(outside)) << outside;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(run.Dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names.size(), 3u);  // SUB, OTHER.SAS, GOOD.SAS
    EXPECT_TRUE(Is_Menu(run.Last()));
}

}  // namespace
}  // namespace dialogue_test
