// Whole runs over damaged and crafted directories: what the listing shows, what the
// converters make of entries whose blocks lie outside the volume or in the wrong order,
// and what they make of byte counts outside 1 to 512. Each ends with status 0, or with the
// fatal stop's status 1 and no incomplete file; none writes outside the current directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogue/menu_run.h"
#include "support/test_run.h"

namespace dialogue_test {
namespace {

builder::Volume_Builder Two_Files() {
    builder::Volume_Builder volume("HOSTILE");
    volume.Add_Text_File("NOTES.TEXT", "first line\n    second line\n");
    volume.Add_Data_File("RUN1.SASU", 8, builder::Sa_Setup_Body(8, 2, 1));
    return volume;
}

std::vector<std::string> Names_In(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(Hostile_Listing, CountFarAboveTheBufferListsNoMoreThan77Names) {
    builder::Volume_Builder volume("MANY");
    for (int i = 0; i < 77; ++i)
        volume.Add_File(test_support::Numbered_Name("F", i) + ".TEXT", builder::Kind::Text, {});
    volume.Set_File_Count(32767);
    Menu_Run run(volume);
    EXPECT_EQ(run.Run({"4", "a", "", "5"}), 0);
    const auto& s = run.Asked(2);
    // 77 names fill rows 2 to 21 four by four; the last stands alone on row 21.
    EXPECT_TRUE(Shows(s, 2, 0, "F0.TEXT"));
    EXPECT_TRUE(Shows(s, 21, 0, "F76.TEXT"));
    EXPECT_TRUE(Shows(s, 21, 20, "    "));
    EXPECT_TRUE(Row_Blank(s, 22));
    EXPECT_TRUE(Row_Blank(s, 23));
    EXPECT_TRUE(Shows(s, 24, 21, "Press return key to see menu"));
}

TEST(Hostile_Listing, StoredBytesAreShownAsTheyAre) {
    builder::Volume_Builder volume("ODD");
    volume.Add_File(std::string("\x07\xC9\xFF.TEXT"), builder::Kind::Text, {});
    volume.Add_File("../UP.SASU", builder::Kind::Data, {});
    Menu_Run run(volume);
    run.Run({"4", "a", "", "5"});
    // BEL is a console control: the console does nothing with it. The others are stored.
    EXPECT_EQ(Text_At(run.Asked(2), 2, 0, 8), std::string("\xC9\xFF.TEXT "));
    EXPECT_TRUE(Shows(run.Asked(2), 2, 20, "../UP.SASU"));
}

// Found by fuzzing: an End_Block of -32768 gave a Last_Block of 32767, which the block
// number never passes, so a data file whose own words count 32768 records of 32001 bytes
// went on reading (failed blocks, as zeros) and writing for a gigabyte. It now ends at the
// volume's last block.
TEST(Hostile_Entry_Found, RecordsCountedPastTheVolumeEndAtItsLastBlock) {
    std::vector<uint8_t> body = builder::Sa_Data_Body(12, 1, 0, 4, 1);
    const auto word = [&](std::size_t at, int16_t value) {
        body[at] = static_cast<uint8_t>(value & 0xFF);
        body[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    };
    word(0, 0);      // first record
    word(2, 32767);  // last record
    word(6, 16000);  // words in a record
    builder::Volume_Builder volume("HUGE");
    volume.Add_Data_File("RUN1.SADA", 12, body);
    volume.Entry_At(1).End_Block = -32768;
    Menu_Run run(volume);
    EXPECT_EQ(run.Run({"3", "a", "", "5"}), 1);
    EXPECT_NE(run.Machine.Screen.Text().find("Died in Get_Byte"), std::string::npos);
    EXPECT_TRUE(Names_In(run.Dir.Path()).empty());
}

// Single-file conversions of one damaged entry. Outcome: the exit status, and the output
// file: absent, or compared with the conversion of the undamaged entry.
enum class Output { None, Empty, Clean, Other };

struct Entry_Case {
    const char* Name;
    int Entry;  // 1 NOTES.TEXT, 2 RUN1.SASU
    std::function<void(builder::Entry&)> Damage;
    int Status;
    Output Result;
    const char* Shown;  // nullptr: nothing in particular
};

class Hostile_Entry : public testing::TestWithParam<Entry_Case> {};

TEST_P(Hostile_Entry, ConvertsOrStopsWithoutAnIncompleteFile) {
    const Entry_Case& c = GetParam();
    const std::vector<std::string> lines =
        c.Entry == 1 ? std::vector<std::string>{"1", "a", "notes.text", "out", "", "n", "5"}
                     : std::vector<std::string>{"2", "a", "run1.sasu", "out", "", "n", "5"};
    Menu_Run clean(Two_Files());
    ASSERT_EQ(clean.Run(lines), 0);

    builder::Volume_Builder volume = Two_Files();
    c.Damage(volume.Entry_At(c.Entry));
    Menu_Run run(volume);
    EXPECT_EQ(run.Run(lines), c.Status);
    if (c.Shown != nullptr) {
        // On the screen at some question, or at the end (the fatal stop keeps its screen).
        bool shown = run.Machine.Screen.Text().find(c.Shown) != std::string::npos;
        for (std::size_t k = 0; k < run.Questions(); ++k)
            shown = shown || run.Asked(k).Text().find(c.Shown) != std::string::npos;
        EXPECT_TRUE(shown) << run.Machine.Screen.Text();
    }
    switch (c.Result) {
        case Output::None:
            EXPECT_FALSE(run.Output_Exists("OUT"));
            break;
        case Output::Empty:
            EXPECT_TRUE(run.Output("OUT").empty());
            break;
        case Output::Clean:
            EXPECT_EQ(run.Output("OUT"), clean.Output("OUT"));
            break;
        case Output::Other:
            EXPECT_TRUE(run.Output_Exists("OUT"));
            break;
    }
    EXPECT_EQ(Names_In(run.Dir.Path()).size(), run.Output_Exists("OUT") ? 1u : 0u);
}

const char* const Died = "Died in Get_Byte";
const char* const Not_There = "*** Error  ***  00000000000004";

INSTANTIATE_TEST_SUITE_P(
    Entries, Hostile_Entry,
    testing::Values(
        // Text running off the volume: read to block 639, then the fatal stop.
        Entry_Case{"Text_Ends_Beyond_The_Volume", 1, [](builder::Entry& e) { e.End_Block = 700; },
                   1, Output::None, Died},
        Entry_Case{"Text_Ends_At_Lowest_Word", 1, [](builder::Entry& e) { e.End_Block = -32768; },
                   1, Output::None, Died},
        Entry_Case{"Text_Starts_Before_The_Volume", 1,
                   [](builder::Entry& e) { e.First_Block = -8; }, 1, Output::None, Not_There},
        // End before start: no bytes to convert, an empty file.
        Entry_Case{"Text_Blocks_Reversed", 1,
                   [](builder::Entry& e) { std::swap(e.First_Block, e.End_Block); }, 0,
                   Output::Empty, nullptr},
        Entry_Case{"Text_Last_Block_Bytes_0", 1, [](builder::Entry& e) { e.Last_Block_Bytes = 0; },
                   0, Output::Other, nullptr},
        Entry_Case{"Text_Last_Block_Bytes_Negative", 1,
                   [](builder::Entry& e) { e.Last_Block_Bytes = -1; }, 0, Output::Other, nullptr},
        Entry_Case{"Text_Last_Block_Bytes_513", 1,
                   [](builder::Entry& e) { e.Last_Block_Bytes = 513; }, 1, Output::None, Died},
        // The data layouts read what they need, wherever the entry says the file ends.
        Entry_Case{"Data_Ends_Beyond_The_Volume", 2, [](builder::Entry& e) { e.End_Block = 700; },
                   0, Output::Clean, nullptr},
        Entry_Case{"Data_Ends_At_Lowest_Word", 2, [](builder::Entry& e) { e.End_Block = -32768; },
                   0, Output::Clean, nullptr},
        Entry_Case{"Data_Last_Block_Bytes_Ignored", 2,
                   [](builder::Entry& e) { e.Last_Block_Bytes = 0; }, 0, Output::Clean, nullptr},
        Entry_Case{"Data_Starts_Before_The_Volume", 2,
                   [](builder::Entry& e) { e.First_Block = -5; }, 1, Output::None, Not_There},
        Entry_Case{"Data_Starts_On_An_Aliased_Track", 2,
                   [](builder::Entry& e) {
                       e.First_Block = 2680;
                       e.End_Block = 2690;
                   },
                   1, Output::None, Not_There},
        Entry_Case{"Data_Blocks_Reversed", 2,
                   [](builder::Entry& e) { std::swap(e.First_Block, e.End_Block); }, 1,
                   Output::None, Died},
        Entry_Case{"Data_Kind_Directory", 2, [](builder::Entry& e) { e.File_Kind = 8; }, 0,
                   Output::None, "********   ERROR   (tried to write directory)  *********"}),
    [](const testing::TestParamInfo<Entry_Case>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace dialogue_test
