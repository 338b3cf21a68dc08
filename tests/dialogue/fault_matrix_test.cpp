// The fault matrix: every way the disk and the host can fail a run, and end of input at
// every question, each as a row of a table. For each row: what the screen shows, the exit
// status of the menu program, and which files the run's directory holds afterwards, byte
// for byte. The expected bytes come from a run without the fault (or over a volume with
// the unreadable block zeroed, which is what a sector that never reads hands on).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dialogue/menu_run.h"

namespace dialogue_test {
namespace {

using Files = std::map<std::string, std::vector<uint8_t>>;

constexpr int Forever = -1;

// Entry 1 a TEXT file, entries 2 and 3 data files, each of several blocks.
builder::Volume_Builder Matrix_Volume() {
    builder::Volume_Builder volume("FAULTS");
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "    line " + std::to_string(i) + " of the notes\n";
    volume.Add_Text_File("NOTES.TEXT", text);
    volume.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
    volume.Add_Data_File("LAB.TADA", 12, builder::Ta_Data_Body(4));
    return volume;
}

// The three dialogues that read the disk and write files. A trailing empty line is
// either the pause after a reported problem or a rejected selection; both lead on to 5.
const std::vector<std::string> Batch = {"3", "a", "", "", "5"};
const std::vector<std::string> Single_Text = {"1", "a", "notes.text", "notes.txt", "", "n", "5"};
const std::vector<std::string> Single_Data = {"2", "a", "run1.sasu", "run1.sas", "", "n", "5"};
const std::vector<std::string> Listing = {"4", "a", "", "5"};

struct Outcome {
    int Status = -1;
    std::vector<platform::Screen_Model> Seen;  // at every question
    platform::Screen_Model End;                // after the run
    Files Before;                              // the run's directory at its start
    Files Left;                                // and afterwards
};

Files Files_In(const std::string& directory) {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        files[entry.path().filename().string()] =
            test_support::Read_Host_File(entry.path().string());
    }
    return files;
}

Outcome Run_Program(const builder::Volume_Builder& volume, const std::vector<std::string>& lines,
                    const std::function<void(Menu_Run&)>& fault = {}) {
    Menu_Run run(volume);
    if (fault)
        fault(run);
    Outcome out;
    out.Before = Files_In(run.Dir.Path());
    out.Status = run.Run(lines);
    out.Seen = run.Input.Seen;
    out.End = run.Machine.Screen;
    out.Left = Files_In(run.Dir.Path());
    return out;
}

// Whether text stood anywhere on the screen at some question; its row, or -1.
int Row_Shown(const Outcome& out, const std::string& text) {
    for (const auto& screen : out.Seen) {
        for (int row = 0; row < platform::Screen_Model::Rows; ++row) {
            if (screen.Row_Bytes(row).find(text) != std::string::npos)
                return row;
        }
    }
    return -1;
}

std::string Status_Hex(uint8_t status) {
    static const char Digits[] = "0123456789ABCDEF";
    std::string hex(14, '0');
    hex[12] = Digits[status >> 4];
    hex[13] = Digits[status & 15];
    return hex;
}

builder::Volume_Builder With_Block_Zeroed(int block) {
    builder::Volume_Builder volume = Matrix_Volume();
    std::fill_n(volume.Block(block), builder::Block_Bytes, uint8_t{0});
    return volume;
}

void Fail_Block(Menu_Run& run, int block, uint8_t status, int times) {
    const builder::Physical_Sector p = builder::Block_To_Sector(block);
    run.Disk.Fail(p.Track, p.Head, p.Sector, status, times);
}

// ---- The disk: every status the BIOS reports, a sector that fails once, twice, three
// times (the third try is the last) and for ever, in the directory and inside a file.

enum class Place { Directory, Text_Page, Data_Body };

struct Disk_Case {
    Place Where;
    uint8_t Status;
    int Times;
};

std::string Name_Of(const testing::TestParamInfo<Disk_Case>& info) {
    const char* place[] = {"Directory", "Text_Page", "Data_Body"};
    const int times = info.param.Times;
    return std::string(place[static_cast<int>(info.param.Where)]) + "_" +
           Status_Hex(info.param.Status).substr(12) + "_" +
           (times == Forever ? std::string("Forever") : std::to_string(times) + "_Times");
}

class Disk_Fault : public testing::TestWithParam<Disk_Case> {};

TEST_P(Disk_Fault, ScreenStatusAndFiles) {
    const Disk_Case c = GetParam();
    builder::Volume_Builder volume = Matrix_Volume();
    int block = 2;  // the directory's first sector
    std::vector<std::string> lines = Batch;
    if (c.Where == Place::Text_Page) {
        block = volume.Entry_At(1).First_Block + 2;
        lines = Single_Text;
    } else if (c.Where == Place::Data_Body) {
        block = volume.Entry_At(2).First_Block + 1;
    }
    const Outcome out = Run_Program(
        volume, lines, [&](Menu_Run& run) { Fail_Block(run, block, c.Status, c.Times); });
    EXPECT_EQ(out.Status, 0);
    EXPECT_TRUE(Screen_Blank(out.End));

    const bool lost = c.Times == Forever || c.Times >= 3;
    if (!lost) {
        // A sector that reads at the second or third request leaves no trace.
        EXPECT_EQ(Row_Shown(out, "Error"), -1);
        EXPECT_EQ(Row_Shown(out, "ERROR"), -1);
        EXPECT_EQ(out.Left, Run_Program(volume, lines).Left);
        return;
    }
    if (c.Where == Place::Directory) {
        // The batch shows the status where the drive answer left the cursor; no file.
        EXPECT_EQ(Row_Shown(out, "ERROR  " + Status_Hex(c.Status)), 18);
        EXPECT_TRUE(out.Left.empty());
        const Outcome listing = Run_Program(
            volume, Listing, [&](Menu_Run& run) { Fail_Block(run, block, c.Status, c.Times); });
        EXPECT_EQ(Row_Shown(listing, " Directory is empty."), 23);
        return;
    }
    // The block's message, then the conversion goes on with the block's bytes zero; the
    // user is held at the message until return is pressed.
    EXPECT_NE(Row_Shown(out, "*** Error  ***  " + Status_Hex(c.Status)), -1);
    EXPECT_NE(Row_Shown(out, " Press return key to continue"), -1);
    EXPECT_EQ(out.Left, Run_Program(With_Block_Zeroed(block), lines).Left);
}

std::vector<Disk_Case> Disk_Cases() {
    std::vector<Disk_Case> cases;
    for (Place where : {Place::Directory, Place::Text_Page, Place::Data_Body}) {
        for (uint8_t status : {0x02, 0x04, 0x10, 0x20, 0x40, 0x80}) {
            for (int times : {1, 2, 3, Forever})
                cases.push_back({where, status, times});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, Disk_Fault, testing::ValuesIn(Disk_Cases()), Name_Of);

// ---- The host: creates that fail, a disk that fills, existing and read-only files.

struct Host_Case {
    const char* Name;
    std::vector<std::string> Lines;
    std::function<void(Menu_Run&)> Fault;
    const char* Shown;  // nullptr: no message
    // The files expected afterwards, from the clean run's files.
    std::function<Files(const Files& clean)> Expected;
};

Files Without(Files files, const std::vector<std::string>& names) {
    for (const auto& name : names)
        files.erase(name);
    return files;
}

std::size_t Clean_Size(const std::vector<std::string>& lines, const std::string& name) {
    return Run_Program(Matrix_Volume(), lines).Left.at(name).size();
}

std::vector<Host_Case> Host_Cases() {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    auto existing = [old](bool read_only) {
        return [old, read_only](Menu_Run& run) {
            test_support::Write_Host_File(run.Dir.File("RUN1.SAS"), old);
            if (read_only) {
                std::filesystem::permissions(run.Dir.File("RUN1.SAS"),
                                             std::filesystem::perms::owner_read);
            }
        };
    };
    auto none = [](const Files&) { return Files{}; };
    auto same = [](const Files& clean) { return clean; };

    std::vector<Host_Case> cases = {
        {"Create_Path_Not_Found", Batch, [](Menu_Run& r) { r.Files.Fail_Create(ENOENT); },
         " Cannot create DOS file.", none},
        {"Create_Access_Denied", Batch, [](Menu_Run& r) { r.Files.Fail_Create(EACCES); },
         " Cannot create DOS file.", none},
        {"Create_No_Free_Handle", Batch, [](Menu_Run& r) { r.Files.Fail_Create(EMFILE); },
         " Cannot create DOS file.", none},
        {"Create_Fails_After_One", Batch, [](Menu_Run& r) { r.Files.Fail_Create(EMFILE, 1); },
         " Cannot create DOS file.",
         [](const Files& clean) { return Without(clean, {"LAB.TAD"}); }},
        {"Text_Create_Fails", Single_Text, [](Menu_Run& r) { r.Files.Fail_Create(EACCES); },
         " Cannot create DOS file.", none},
        // The first file's second block is cut short; the second file finds the disk full.
        {"Disk_Full_Mid_Block", Batch, [](Menu_Run& r) { r.Files.Fill_After(700); },
         " DOS file write failed; file removed.", none},
        {"Disk_Full_On_Block_Boundary", Batch, [](Menu_Run& r) { r.Files.Fill_After(1024); },
         " DOS file write failed; file removed.", none},
        // Exactly the first file fits.
        {"Disk_Full_After_First_File", Batch,
         [](Menu_Run& r) { r.Files.Fill_After(Clean_Size(Batch, "RUN1.SAS")); },
         " DOS file write failed; file removed.",
         [](const Files& clean) { return Without(clean, {"LAB.TAD"}); }},
        {"Text_Disk_Full_In_Last_Part", Single_Text,
         [](Menu_Run& r) { r.Files.Fill_After(Clean_Size(Single_Text, "NOTES.TXT") - 1); },
         " DOS file write failed; file removed.", none},
        {"Text_Exactly_Fits", Single_Text,
         [](Menu_Run& r) { r.Files.Fill_After(Clean_Size(Single_Text, "NOTES.TXT")); }, nullptr,
         same},
        {"Every_Write_Fails", Single_Data, [](Menu_Run& r) { r.Files.Fail_Writes(EIO); },
         " DOS file write failed; file removed.", none},
        {"Existing_Answered_No",
         {"3", "a", "n", "", "5"},
         existing(false),
         "WARNING - DOS file exists - continue (Y or N) ? ",
         [old](const Files& clean) {
             Files f = clean;
             f["RUN1.SAS"] = old;
             return f;
         }},
        {"Read_Only_Answered_Yes",
         {"3", "a", "y", "", "5"},
         existing(true),
         "WARNING - DOS file exists - continue (Y or N) ? ",
         same},
        {"Read_Only_Single_Answered_Yes",
         {"2", "a", "run1.sasu", "run1.sas", "y", "n", "5"},
         existing(true),
         " WARNING - DOS file exists - continue (Y or N) ? ",
         same},
    };
    return cases;
}

class Host_Fault : public testing::TestWithParam<Host_Case> {};

TEST_P(Host_Fault, ScreenStatusAndFiles) {
    const Host_Case& c = GetParam();
    // The same script without the fault or any file put there first.
    const Files clean = Run_Program(Matrix_Volume(), c.Lines).Left;

    const Outcome out = Run_Program(Matrix_Volume(), c.Lines, c.Fault);
    EXPECT_EQ(out.Status, 0);
    EXPECT_TRUE(Screen_Blank(out.End));
    if (c.Shown != nullptr) {
        EXPECT_NE(Row_Shown(out, c.Shown), -1) << c.Shown;
    } else {
        EXPECT_EQ(Row_Shown(out, "write failed"), -1);
        EXPECT_EQ(Row_Shown(out, "Cannot create"), -1);
    }
    const Files expected = c.Expected(clean);
    EXPECT_EQ(out.Left.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(out.Left.count(name)) << name;
        EXPECT_TRUE(out.Left.at(name) == bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, Host_Fault, testing::ValuesIn(Host_Cases()),
                         [](const testing::TestParamInfo<Host_Case>& info) {
                             return std::string(info.param.Name);
                         });

// ---- The source file ends before its layout does: the fatal stop.

TEST(Fatal_Stop, RemovesTheIncompleteFileAndGivesStatusOne) {
    builder::Volume_Builder volume = Matrix_Volume();
    // LAB.TADA keeps its header and one block of its body.
    volume.Entry_At(3).End_Block = static_cast<int16_t>(volume.Entry_At(3).First_Block + 2);
    const Outcome out = Run_Program(volume, Batch);
    EXPECT_EQ(out.Status, 1);
    EXPECT_NE(out.End.Text().find("? Error: Died in Get_Byte"), std::string::npos);
    EXPECT_NE(out.End.Text().find("  Error Code    0"), std::string::npos);
    // RUN1.SAS was finished before; LAB.TAD is gone.
    EXPECT_EQ(out.Left, Without(Run_Program(Matrix_Volume(), Batch).Left, {"LAB.TAD"}));
}

// ---- End of input at every question of every dialogue: the program ends as item 5 does,
// with status 0 and a blank screen, and every file it leaves is complete.

struct Script_Case {
    const char* Name;
    std::vector<std::string> Lines;
    std::function<void(Menu_Run&)> Setup;
};

class End_Of_Input : public testing::TestWithParam<Script_Case> {};

TEST_P(End_Of_Input, AtEveryQuestion) {
    const Script_Case& c = GetParam();
    const Outcome whole = Run_Program(Matrix_Volume(), c.Lines, c.Setup);
    ASSERT_EQ(whole.Status, 0);
    // Every line of the script is asked for; the last one, 5, ends the program.
    ASSERT_EQ(whole.Seen.size(), c.Lines.size()) << "the script does not fit the dialogue";
    for (std::size_t k = 0; k <= c.Lines.size(); ++k) {
        const std::vector<std::string> cut(c.Lines.begin(), c.Lines.begin() + k);
        const Outcome out = Run_Program(Matrix_Volume(), cut, c.Setup);
        EXPECT_EQ(out.Status, 0) << k;
        EXPECT_TRUE(Screen_Blank(out.End)) << k;
        EXPECT_EQ(Cursor(out.End), std::make_pair(0, 0)) << k;
        EXPECT_EQ(out.Seen.size(), std::min(k + 1, c.Lines.size())) << k;
        // Each file is as it was before the run, or as the whole script leaves it.
        for (const auto& [name, bytes] : out.Left) {
            const bool as_before = out.Before.count(name) && out.Before.at(name) == bytes;
            const bool as_whole = whole.Left.count(name) && whole.Left.at(name) == bytes;
            EXPECT_TRUE(as_before || as_whole) << k << " " << name;
        }
    }
}

void Old_Run1(Menu_Run& run) {
    test_support::Write_Host_File(run.Dir.File("RUN1.SAS"), {'o', 'l', 'd'});
}

void Bad_Header(Menu_Run& run) {
    // The header block of RUN1.SASU never reads: the problem pauses.
    Fail_Block(run, Matrix_Volume().Entry_At(2).First_Block, 0x10, Forever);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogues, End_Of_Input,
    testing::Values(
        Script_Case{"Menu_Rejected_Selection", {"x", "5"}, {}},
        Script_Case{"Text_Not_Found_Then_Converted",
                    {"1", "c", "a", "nothing", "y", "notes.text", "notes.txt", "n", "5"},
                    {}},
        Script_Case{"Data_Overwrite", {"2", "a", "run1.sasu", "run1.sas", "y", "n", "5"}, Old_Run1},
        Script_Case{
            "Data_Problem_Pause", {"2", "a", "run1.sasu", "run1.sas", "", "n", "5"}, Bad_Header},
        Script_Case{"Batch_Overwrite", {"3", "a", "y", "5"}, Old_Run1},
        Script_Case{"Batch_Problem_Pause", {"3", "a", "", "5"}, Bad_Header},
        Script_Case{"Batch_Nothing_Found",
                    {"3", "a", "", "5"},
                    [](Menu_Run& run) {
                        run.Disk =
                            platform::Memory_Disk(builder::Volume_Builder("NONE").Raw_Image());
                    }},
        Script_Case{"Listing", {"4", "a", "", "5"}, {}}),
    [](const testing::TestParamInfo<Script_Case>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace dialogue_test
