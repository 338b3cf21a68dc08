// psconv list -l and --sort: the volume's size, free blocks and the unused regions among
// the files, and the orders of a listing, in text and JSON; the blocks and the volume's date
// as every listing shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_support.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Psconv;

// Files at 6-9, 20-23 and 30-31, so that 10-19, 24-29 and 32-639 are unused.
builder::Volume_Builder Gapped() {
    builder::Volume_Builder v("GAPS");
    v.Add_Text_File("ZED.TEXT", "z\n");
    v.Add_Text_File("alpha.TEXT", "a\n");
    v.Add_File("MID.CODE", builder::Kind::Code, std::vector<uint8_t>(700, 1));
    // The files' blocks moved with their entries, so that they still hold what they say.
    for (int b = 15; b >= 10; --b)
        std::copy_n(v.Block(b), 512, v.Block(b < 14 ? b + 10 : b + 16));
    v.Entry_At(2).First_Block = 20;
    v.Entry_At(2).End_Block = 24;
    v.Entry_At(2).Date = 1 | 2 << 4 | 11 << 9;  // 2 January 2011
    v.Entry_At(3).First_Block = 30;
    v.Entry_At(3).End_Block = 32;
    v.Entry_At(3).Date = 0;
    return v;
}

class List : public ::testing::Test {
  protected:
    List() : Cwd(Dir.Path()) { EXPECT_TRUE(Gapped().Write_Raw_Image(Dir.File("gaps.img"))); }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

TEST_F(List, LongShowsTheUnusedRegionsAmongTheFiles) {
    auto r = Psconv({"list", "-l", "gaps.img"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "gaps.img: volume GAPS, dated 1984-12-13, 3 files\n"
              "  640 blocks, alternating order, verified by the contents of 2 files\n"
              "  NAME            CLASS KIND     FIRST   LAST  USED    BYTES  DATE\n"
              "  ZED.TEXT        TEXT  TEXT         6      9   512     2048  1984-12-13\n"
              "  < UNUSED >                        10     19                 10 blocks\n"
              "  alpha.TEXT      TEXT  TEXT        20     23   512     2048  2011-01-02\n"
              "  < UNUSED >                        24     29                 6 blocks\n"
              "  MID.CODE        OTHER CODE        30     31   188      700  -\n"
              "  < UNUSED >                        32    639                 608 blocks\n"
              "  640 blocks: 6 boot and directory, 10 in files, 624 unused (608 in the largest "
              "region)\n");

    // In another order the regions follow the files.
    r = Psconv({"list", "-l", "--sort", "name", "gaps.img"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto alpha = r.Out.find("alpha.TEXT"), mid = r.Out.find("MID.CODE"),
               zed = r.Out.find("ZED.TEXT"), gap = r.Out.find("< UNUSED >");
    EXPECT_LT(alpha, mid);
    EXPECT_LT(mid, zed);
    EXPECT_LT(zed, gap);
}

TEST_F(List, SortsByEachKey) {
    struct Case {
        const char* Key;
        std::vector<std::string> Order;
    };
    for (const Case& c : {Case{"name", {"alpha.TEXT", "MID.CODE", "ZED.TEXT"}},
                          Case{"block", {"ZED.TEXT", "alpha.TEXT", "MID.CODE"}},
                          Case{"date", {"ZED.TEXT", "alpha.TEXT", "MID.CODE"}},
                          Case{"size", {"MID.CODE", "ZED.TEXT", "alpha.TEXT"}},
                          Case{"kind", {"MID.CODE", "ZED.TEXT", "alpha.TEXT"}}}) {
        for (const bool json : {false, true}) {
            SCOPED_TRACE(std::string(c.Key) + (json ? " json" : ""));
            std::vector<std::string> args{"list", "--sort", c.Key, "gaps.img"};
            if (json)
                args.push_back("--json");
            auto r = Psconv(args);
            ASSERT_EQ(r.Status, 0) << r.Err;
            std::size_t at = 0;
            for (const auto& name : c.Order) {
                const std::size_t found = r.Out.find(name, at);
                EXPECT_NE(found, std::string::npos) << name << "\n" << r.Out;
                at = found == std::string::npos ? at : found;
            }
        }
    }
    EXPECT_EQ(Psconv({"list", "--sort", "colour", "gaps.img"}).Status, 2);
}

TEST_F(List, JsonGivesTheKindsNameAndTheVolumesSize) {
    auto r = Psconv({"list", "--json", "gaps.img"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(
        r.Out.find("\"order\": \"alternating\", \"verified\": true, \"verdict\": \"verified by "
                   "the contents of 2 files\", \"file_count\": 3, \"free_blocks\": 624, "
                   "\"unused\": [{\"first\": 10, \"last\": 19}, {\"first\": 24, \"last\": 29}, "
                   "{\"first\": 32, \"last\": 639}]},\n   \"files\": ["),
        std::string::npos)
        << r.Out;
    EXPECT_NE(
        r.Out.find("\"name\": \"MID.CODE\", \"class\": \"OTHER\", \"kind\": 2, \"kind_name\": "
                   "\"CODE\""),
        std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("\"date\": \"2011-01-02\""), std::string::npos) << r.Out;
}

using Ranges = std::map<std::string, std::pair<int, int>>;

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The files' and the unused regions' blocks (a region by its first block) as the lines of
// a listing give them: list -l's columns, check's "6 to 9" and "blocks 10 to 19 (...)".
std::pair<Ranges, Ranges> Text_Ranges(const std::string& text, const Ranges& files) {
    Ranges found_files, found_gaps;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t unused = line.find("< UNUSED >");
        const auto w = Words(unused == std::string::npos ? line : line.substr(unused + 10));
        if (unused != std::string::npos && w.size() >= 2)
            found_gaps[w[0]] = {std::stoi(w[0]), std::stoi(w[1])};
        else if (w.size() >= 5 && w[0] == "blocks" && w[2] == "to" && w[4].starts_with("("))
            found_gaps[w[1]] = {std::stoi(w[1]), std::stoi(w[3])};
        else if (w.size() >= 4 && files.contains(w[0]) && w[2] == "to")
            found_files[w[0]] = {std::stoi(w[1]), std::stoi(w[3])};
        else if (w.size() >= 5 && files.contains(w[0]))
            found_files[w[0]] = {std::stoi(w[3]), std::stoi(w[4])};
    }
    return {found_files, found_gaps};
}

// The same of list's or check's JSON.
std::pair<Ranges, Ranges> Json_Ranges(const std::string& text) {
    const nlohmann::json written = nlohmann::json::parse(text);
    Ranges files, gaps;
    for (const auto& file : written.at(0).at("files"))
        files[file.at("name")] = {file.at("first_block"), file.at("last_block")};
    for (const auto& gap : written.at(0).at("volume").at("unused"))
        gaps[std::to_string(gap.at("first").get<int>())] = {gap.at("first"), gap.at("last")};
    return {files, gaps};
}

// A file at blocks 6 to 9 is "6 9" in list's columns, "6 to 9" in check's lines, first_block
// 6 and last_block 9 in both JSONs, and get --blocks 6-9 copies what it holds; an unused
// region too.
TEST_F(List, EveryListingCountsBlocksFromTheFirstToTheLastBothIncluded) {
    const Ranges files = {{"ZED.TEXT", {6, 9}}, {"alpha.TEXT", {20, 23}}, {"MID.CODE", {30, 31}}};
    const Ranges gaps = {{"10", {10, 19}}, {"24", {24, 29}}, {"32", {32, 639}}};
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"list", "-l", "gaps.img"}, {"check", "gaps.img"}}) {
        const std::string text = Psconv(args).Out;
        EXPECT_EQ(Text_Ranges(text, files), std::make_pair(files, gaps)) << text;
    }
    for (const char* command : {"list", "check"}) {
        EXPECT_EQ(Json_Ranges(Psconv({command, "--json", "gaps.img"}).Out),
                  std::make_pair(files, gaps))
            << command;
    }
    // ZED.TEXT fills its last block, so its blocks are its bytes as stored.
    ASSERT_EQ(Psconv({"get", "--raw", "gaps.img", "ZED.TEXT", "-o", "raw.bin"}).Status, 0);
    ASSERT_EQ(Psconv({"get", "--blocks", "6-9", "gaps.img", "-o", "blocks.bin"}).Status, 0);
    EXPECT_EQ(test_support::Read_Host_File(Dir.File("blocks.bin")),
              test_support::Read_Host_File(Dir.File("raw.bin")));
}

// The volume's date is its header's date word, read as a file's is; a word that holds no
// date gives none.
TEST_F(List, TheVolumesDateIsItsHeadersDateWord) {
    struct Case {
        uint16_t Word;
        const char* Text;  // after the volume's name, in list and check
        const char* Json;
    };
    for (const Case& c : {Case{12 | 13 << 4 | 84 << 9, ", dated 1984-12-13", "\"1984-12-13\""},
                          Case{5 | 18 << 4 | 11 << 9, ", dated 2011-05-18", "\"2011-05-18\""},
                          Case{0, "", "null"}, Case{13 | 1 << 4 | 84 << 9, "", "null"}}) {
        SCOPED_TRACE(c.Word);
        std::vector<uint8_t> image = Gapped().Raw_Image();
        // The volume header's date word, in block 2 (at byte 1024 in every order).
        image[1024 + 20] = static_cast<uint8_t>(c.Word & 0xFF);
        image[1024 + 21] = static_cast<uint8_t>(c.Word >> 8);
        test_support::Write_Host_File(Dir.File("dated.img"), image);
        const std::string name = std::string("dated.img: volume GAPS") + c.Text;
        EXPECT_EQ(Psconv({"list", "dated.img"}).Out.rfind(name + ", 3 files\n", 0), 0u);
        EXPECT_EQ(Psconv({"check", "dated.img"}).Out.rfind(name + ", 3 files, 624 free", 0), 0u);
        for (const char* command : {"list", "check"}) {
            const std::string json = Psconv({command, "--json", "dated.img"}).Out;
            EXPECT_NE(json.find("\"volume\": {\"name\": \"GAPS\", \"date\": " +
                                std::string(c.Json) + ", "),
                      std::string::npos)
                << json;
        }
    }
}

}  // namespace
