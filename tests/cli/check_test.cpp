// psconv check over images with unreadable sectors (ImageDisk images with unavailable
// sectors) and damaged directories: the report, the map, the JSON and the exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Psconv;
using test_support::Read_Host_File;

// The demo volume with ten unreadable sectors over four files: SORT.TEXT (11, 12),
// RUN1.SASU (20 to 23), LAB.TADA (30, 33) and PROG.CODE (48, 49).
constexpr int Damaged_Blocks[] = {11, 12, 20, 21, 22, 23, 30, 33, 48, 49};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

class Check : public ::testing::Test {
  protected:
    Check() : Cwd(Dir.Path()) {}
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        test_support::Write_Host_File(Dir.File(name), bytes);
    }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

TEST_F(Check, ASoundVolumeIsSoundAndExitsZero) {
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    auto r = Psconv({"check", "demo.img"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "demo.img: volume DEMO, dated 1984-12-13, 10 files, 590 free blocks");
    EXPECT_EQ(lines[1], "  640 blocks, alternating order, verified by the contents of 9 files");
    EXPECT_EQ(lines[3], "    blocks 50 to 639 (590 blocks)");
    EXPECT_NE(r.Out.find("    PROG.CODE        48 to 49        sound\n"), std::string::npos);
    EXPECT_EQ(lines.back(), "  sound");
}

// The picture a user sees of the damaged demo volume, compared as text.
TEST_F(Check, TheMapOfADamagedVolume) {
    Write("damaged.imd",
          cli_test::Damaged_Image(builder::Demo_Volume(),
                                  {std::begin(Damaged_Blocks), std::end(Damaged_Blocks)}));
    auto r = Psconv({"check", "--map", "damaged.imd"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const auto expected =
        Read_Host_File(std::string(PSCONV_TESTS_DIR) + "/cli/maps/damaged-demo.txt");
    EXPECT_EQ(r.Out, std::string(expected.begin(), expected.end()));
    EXPECT_EQ(r.Out.find('\x1b'), std::string::npos);

    // On a terminal the cells are coloured: the unreadable ones white on red.
    r = Psconv({"check", "--map", "damaged.imd"}, false, nullptr, true);
    EXPECT_NE(
        r.Out.find("      2 \x1b[32mccdd\x1b[1;37;41mXXXX\x1b[0m \x1b[2m........\x1b[0m  16-23"),
        std::string::npos)
        << r.Out;
}

TEST_F(Check, JsonHoldsTheWholeReport) {
    Write("damaged.imd", cli_test::Damaged_Image(builder::Demo_Volume(), {12, 330}));
    auto r = Psconv({"check", "--json", "damaged.imd", "missing.img"});
    EXPECT_EQ(r.Status, 1);
    for (const char* part :
         {"{\"schema\": 1, \"image\": \"damaged.imd\",\n   \"volume\": {\"name\": \"DEMO\", "
          "\"date\": "
          "\"1984-12-13\", \"blocks\": 640, \"image_blocks\": 640, \"order\": \"recorded\", "
          "\"verified\": true, \"verdict\": \"verified by the contents of 8 files\", "
          "\"file_count\": 10, \"free_blocks\": 590, \"unused\": [{\"first\": 50, \"last\": 639}]}",
          "\"sound\": false, \"directory_read\": true, \"directory_bios_status\": 0,",
          "\"problems\": [],",
          "{\"block\": 12, \"cylinder\": 1, \"head\": 0, \"sector\": 5, \"bios_status\": 4, "
          "\"in\": \"file\", \"entries\": [2]}",
          "{\"block\": 330, \"cylinder\": 38, \"head\": 1, \"sector\": 3, \"bios_status\": 4, "
          "\"in\": \"free\", \"entries\": []}",
          "{\"entry\": 2, \"name\": \"SORT.TEXT\", \"class\": \"TEXT\", \"kind\": 3, "
          "\"kind_name\": "
          "\"TEXT\", \"first_block\": 10, \"last_block\": 13, \"last_block_bytes\": 512, \"size\": "
          "2048, \"date\": \"1984-12-13\", \"verdict\": \"damaged\", \"damaged\": true, "
          "\"suspect\": false, \"unreadable\": [{\"first\": 12, \"last\": 12}]}",
          "{\"schema\": 1, \"image\": \"missing.img\", \"error\": "}) {
        EXPECT_NE(r.Out.find(part), std::string::npos) << part << "\n" << r.Out;
    }
    const std::size_t map = r.Out.find("\"map\": \"");
    ASSERT_NE(map, std::string::npos);
    const std::string cells = r.Out.substr(map + 8, 640);
    EXPECT_EQ(cells.substr(0, 14), "==####aaaabbXb");
    EXPECT_EQ(cells[330], 'X');
    EXPECT_EQ(r.Out.substr(map + 8 + 640, 2), "\"}");
}

TEST_F(Check, DirectoryProblemsMakeTheirFilesSuspect) {
    builder::Volume_Builder v("SUSPECT");
    v.Add_Text_File("A.TEXT", "a\n");
    v.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    v.Add_File("C.CODE", builder::Kind::Code, std::vector<uint8_t>(1024, 7));
    v.Entry_At(3).First_Block = 9;  // overlaps A.TEXT (6 to 9) and B.SASU
    v.Entry_At(2).Date = 13 | 1 << 4 | 90 << 9;
    ASSERT_TRUE(v.Write_Raw_Image(Dir.File("suspect.img")));
    auto r = Psconv({"check", "suspect.img"});
    EXPECT_EQ(r.Status, 1);
    for (const char* line : {
             "  directory problems (4):\n"
             "    entry 2, B.SASU: its date word B41Dh (month 13, day 1, year 90) is no day of "
             "the calendar\n"
             "    entry 3, C.CODE: it begins (block 9) before entry 2, B.SASU, does (block 10); "
             "the directory keeps its files in block order\n"
             "    entry 3, C.CODE: its blocks 9 to 16 overlap those of entry 1, A.TEXT (6 to 9)\n"
             "    entry 3, C.CODE: its blocks 9 to 16 overlap those of entry 2, B.SASU (10 to "
             "14)\n",
             "    A.TEXT           6 to 9          suspect (overlap)\n",
             "    B.SASU           10 to 14        suspect (date, out of order, overlap)\n",
             "    C.CODE           9 to 16         suspect (out of order, overlap)\n",
         }) {
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
    }
    r = Psconv({"check", "--json", "suspect.img"});
    EXPECT_NE(r.Out.find("\"map\": \"==####???????????......"), std::string::npos) << r.Out;
}

// Names from the disk in the problems' sentences are escaped as every name of the JSON is.
TEST_F(Check, JsonNamesTheDisksBytesInPureAscii) {
    builder::Volume_Builder v("NAMES");
    v.Add_File("\x81.CODE", builder::Kind::Code, std::vector<uint8_t>(10, 1));
    v.Add_File("\x81.CODE", builder::Kind::Code, std::vector<uint8_t>(10, 2));
    ASSERT_TRUE(v.Write_Raw_Image(Dir.File("names.img")));
    auto r = Psconv({"check", "--json", "names.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("\"name\": \"\\u00FC.CODE\", \"other_entry\": 1, \"text\": \"the same "
                         "name as entry 1, \\u00FC.CODE\"}"),
              std::string::npos)
        << r.Out;
    for (unsigned char c : r.Out)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(Check, AnUnreadableDirectoryIsReportedNotRefused) {
    Write("nodir.imd", cli_test::Damaged_Image(builder::Demo_Volume(), {3, 100}));
    auto r = Psconv({"check", "nodir.imd"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out,
              "nodir.imd: the directory cannot be read (BIOS status 04h)\n"
              "  640 blocks, the sectors as an ImageDisk image records them, not verified: the "
              "directory cannot be read (BIOS status 04h)\n"
              "  unreadable sectors (2):\n"
              "    block    3  cylinder  0 head 0 sector  4  BIOS status 04h  in the directory\n"
              "    block  100  cylinder 12 head 0 sector  5  BIOS status 04h  in free space\n"
              "  recoverable files (4), found in the whole volume, as no directory is sound:\n"
              "    BLOCK6.TEXT      6 to 9          TEXT, found by its contents: high\n"
              "      its header and 1 page of sound text; the text ends where blocks 10 and 11 "
              "are empty\n"
              "    BLOCK10.TEXT     10 to 13        TEXT, found by its contents: high\n"
              "      its header and 1 page of sound text; the text ends where blocks 14 and 15 "
              "are empty\n"
              "    BLOCK14.TEXT     14 to 17        TEXT, found by its contents: high\n"
              "      its header and 1 page of sound text; the text ends where blocks 18 and 19 "
              "are no page of text\n"
              "    BLOCK18.DATA     18 to 49        DATA, found by its contents: low\n"
              "      a data file header (format version 12) is all that tells it: its class and "
              "end are unknown, so it is copied as stored up to the next file found, less the "
              "empty blocks before it\n"
              "  not sound: the directory cannot be read, 2 unreadable sectors, 0 directory "
              "problems; 0 files damaged, 0 files suspect\n");
}

// Volumes that are no PC floppy: the Apple disk drawn a track a row, a volume file a run
// of blocks a row, and the blocks a dump cut short lacks told in one line.
TEST_F(Check, EveryLayoutIsDrawnInItsOwnRows) {
    builder::Volume_Builder apple("APPLE", 280);
    apple.Add_Text_File("A.TEXT", "a\n");
    apple.Add_Code_File("C.CODE", {{"MAIN", 2500}});
    ASSERT_TRUE(apple.Write_Raw_Image(Dir.File("apple.do"), builder::Block_Order::Dos_33));
    auto r = Psconv({"check", "--map", "apple.do"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    for (const char* line :
         {"  280 blocks, dos33 order, verified by the contents of",
          "\n  a cell a block, a row a track of the Apple disk (its 16 sectors)\n"
          "  track           blocks\n"
          "      0 ==####aa  0-7\n"
          "      1 aabbbbbb  8-15\n",
          "\n     34 ........  272-279\n\n"}) {
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
    }

    builder::Volume_Builder big("BIG", 1600);
    big.Add_Text_File("A.TEXT", "a\n");
    big.Add_File("LATE.DATA", builder::Kind::Data, std::vector<uint8_t>(512 * 60, 1));
    std::vector<uint8_t> cut = big.Raw_Image(builder::Block_Order::Logical);
    cut.resize(40 * 512);
    test_support::Write_Host_File(Dir.File("big.vol"), cut);
    r = Psconv({"check", "--map", "big.vol"});
    EXPECT_EQ(r.Status, 1);
    for (const char* line :
         {"  unreadable sectors (1560):\n"
          "    blocks 40 to 1599  not in the image (a dump cut short)  in LATE.DATA and free "
          "space\n",
          "    LATE.DATA        10 to 69        damaged (blocks 40 to 69 unreadable)\n",
          "\n  a cell a block, 32 blocks a row (a volume file has no tracks)\n"
          "  block                                   blocks\n"
          "      0 ==####aaaabbbbbbbbbbbbbbbbbbbbbb  0-31\n"
          "     32 bbbbbbbbXXXXXXXXXXXXXXXXXXXXXXXX  32-63\n",
          "\n   1568 XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX  1568-1599\n"}) {
        EXPECT_NE(r.Out.find(line), std::string::npos) << line << "\n" << r.Out;
    }
    r = Psconv({"check", "--json", "big.vol"});
    EXPECT_NE(r.Out.find("{\"block\": 40, \"offset\": 20480, \"bios_status\": 4, "
                         "\"beyond_image\": true, \"in\": \"file\", \"entries\": [2]}"),
              std::string::npos)
        << r.Out;
}

// A directory that is sound in no block order is looked at as it is, where the other
// commands refuse it.
TEST_F(Check, ADirectorySoundInNoOrderIsCheckedAsItIs) {
    builder::Volume_Builder v = builder::Demo_Volume();
    v.Entry_At(2).First_Block = 8;  // inside HELLO.TEXT
    ASSERT_TRUE(v.Write_Raw_Image(Dir.File("bad.img")));
    EXPECT_EQ(Psconv({"list", "bad.img"}).Status, 1);
    auto r = Psconv({"check", "bad.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(
        r.Out.find(
            "  640 blocks, alternating order, not verified: the directory is sound in "
            "no order, and is read as it is (entry 2 (SORT.TEXT, first block 8, last block 13)"),
        std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("    SORT.TEXT        8 to 13         suspect (overlap)\n"),
              std::string::npos)
        << r.Out;
}

TEST_F(Check, UnusableArgumentsGiveTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"check"}, {"check", "--map", "--json", "x.img"}, {"check", "--raw", "x.img"}}) {
        auto r = Psconv(args);
        EXPECT_EQ(r.Status, 2) << args.back();
        EXPECT_FALSE(r.Err.empty());
    }
    auto r = Psconv({"check", "missing.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("missing.img"), std::string::npos) << r.Err;
}

}  // namespace
