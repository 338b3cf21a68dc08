// The commands over volumes of every shape: the block order found, shown and told; volumes
// larger than the floppy; the real volumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "convert/text.h"
#include "support/test_run.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using test_support::Read_Host_File;
using test_support::Temp_Dir;
using test_support::Write_Host_File;

using cli_test::Psconv;

int Lines_In(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class Volumes : public ::testing::Test {
  protected:
    Volumes() : Cwd(Dir.Path()) {}
    std::string Image(const std::vector<uint8_t>& bytes, const std::string& name) {
        Write_Host_File(Dir.File(name), bytes);
        return Dir.File(name);
    }
    Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

std::string Text_Of(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "        X := X + " + std::to_string(i) + ";\n";
    return text;
}

// The TEXT conversion's bytes of a file, from a floppy volume through the menu's converter.
std::vector<uint8_t> Converted_Text(const std::string& text) {
    builder::Volume_Builder v("REF");
    v.Add_Text_File("R.TEXT", text);
    test_support::Test_Run run(v);
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    convert::Convert_Text_File(run.Volume, units::LString<80>("R.TXT"), 1);
    return run.Output("R.TXT");
}

// The first fault the issue names: a floppy in another side order than the one assumed.
// Whatever order dsktrans writes, the files come out as from the usual image.
TEST_F(Volumes, Every_Raw_Order_Libdsk_Writes_Converts_As_The_Usual_One) {
    const std::string demo = Image(builder::Demo_Volume().Raw_Image(), "demo.img");
    ASSERT_EQ(Psconv({"get-all", "--text", demo, "-C", "usual"}).Status, 0);
    struct Case {
        const char* Type;
        const char* Order;
    };
    // The demo's files lie on side 0, which sequential and logical order (out and back)
    // read alike: the usual of the two is named.
    for (const Case c : {Case{"rawoo", "sequential"}, Case{"rawob", "sequential"},
                         Case{"logical", "alternating"}}) {
        const std::string image = Dir.File(std::string("demo.") + c.Type);
        const std::string command = "dsktrans -itype raw -format ibm320 -otype " +
                                    std::string(c.Type) + " '" + demo + "' '" + image +
                                    "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        auto r = Psconv({"list", image});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(r.Err.empty()) << r.Err;
        EXPECT_NE(r.Out.find(std::string("640 blocks, ") + c.Order + " order, verified"),
                  std::string::npos)
            << r.Out;
        const std::string out = Dir.File(c.Type);
        r = Psconv({"get-all", "--text", image, "-C", out});
        ASSERT_EQ(r.Status, 0) << r.Err;
        for (const auto& file : fs::directory_iterator(Dir.File("usual"))) {
            const std::string name = file.path().filename().string();
            EXPECT_EQ(Read_Host_File(out + "/" + name), Read_Host_File(file.path().string()))
                << c.Type << ": " << name;
        }
    }
}

// A volume file larger than the floppy: listed with its size and order, its files read
// from blocks past 639 with the converter's own bytes.
TEST_F(Volumes, A_Volume_Larger_Than_The_Floppy_Is_Listed_And_Converted) {
    builder::Volume_Builder v("LARGE", 1600);
    v.Add_File("LOW.BIN", builder::Kind::Untyped, std::vector<uint8_t>(1000 * 512, 0));
    const std::string text = Text_Of(300);
    v.Add_Text_File("HIGH.TEXT", text);
    v.Add_Data_File("HIGH.TADA", 12, builder::Ta_Data_Body(4));
    ASSERT_GT(v.Entry_At(2).First_Block, 640);
    const std::string image = Image(v.Raw_Image(builder::Block_Order::Logical), "large.vol");

    auto r = Psconv({"list", image});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("large.vol: volume LARGE, dated 1984-12-13, 3 files\n  1600 blocks, "
                         "logical order, "
                         "verified by the contents of 2 files\n"),
              std::string::npos)
        << r.Out;
    auto j = Psconv({"list", "--json", image});
    ASSERT_EQ(j.Status, 0) << j.Err;
    EXPECT_NE(j.Out.find("\"volume\": {\"name\": \"LARGE\", \"date\": \"1984-12-13\", \"blocks\": "
                         "1600, \"image_blocks\": 1600, "
                         "\"order\": \"logical\", \"verified\": true"),
              std::string::npos)
        << j.Out;

    r = Psconv({"get-all", "--text", image, "-C", "out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("out/HIGH.TXT")), Converted_Text(text));
    EXPECT_EQ(Read_Host_File(Dir.File("out/HIGH.TAD")).size(), 6u * 512);
}

// What the user is told of an order that could not be verified, and of an ambiguous one.
TEST_F(Volumes, An_Order_Not_Verified_Is_Told_And_An_Ambiguous_One_Refused) {
    builder::Volume_Builder untyped("BIN");
    for (int i = 0; i < 3; ++i)
        untyped.Add_File(test_support::Numbered_Name("F", i) + ".BIN", builder::Kind::Untyped,
                         std::vector<uint8_t>(20 * 512, static_cast<uint8_t>(i)));
    const std::string unverified = Image(untyped.Raw_Image(), "bin.img");
    auto r = Psconv({"list", unverified});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(Lines_In(r.Err), 1) << r.Err;
    EXPECT_TRUE(r.Err.starts_with("psconv: " + unverified + ": the block order is not verified"))
        << r.Err;
    EXPECT_NE(r.Err.find("try --order sequential, or check the volume with psconv check"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Out.find("640 blocks, alternating order, not verified"), std::string::npos)
        << r.Out;
    auto j = Psconv({"list", "--json", unverified});
    EXPECT_NE(j.Out.find("\"order\": \"alternating\", \"verified\": false"), std::string::npos)
        << j.Out;
    // Told once with the order given too, then not at all once the contents say it.
    r = Psconv({"list", "--order", "sequential", unverified});
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    EXPECT_NE(r.Out.find("sequential order, as given, not verified"), std::string::npos) << r.Out;

    const std::string ambiguous = Image(cli_test::Ambiguous_Volume().Raw_Image(), "two.img");
    const std::string demo = Image(builder::Demo_Volume().Raw_Image(), "demo.img");
    r = Psconv({"list", ambiguous, demo});
    EXPECT_EQ(r.Status, 2) << "the order must be given";
    EXPECT_NE(r.Err.find("two.img: the block order is ambiguous"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--order alternating"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("demo.img: volume DEMO"), std::string::npos) << "the others are done";
    r = Psconv({"get", ambiguous, "A.TEXT", "--sides", "alternating"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
}

// A floppy dump cut short: the files it holds convert, a file on the missing sectors says
// which blocks could not be read.
TEST_F(Volumes, A_Dump_Cut_Short_Reads_What_It_Holds) {
    builder::Volume_Builder v("CUT");
    v.Add_Text_File("FRONT.TEXT", Text_Of(30));
    v.Add_File("PAD", builder::Kind::Untyped, std::vector<uint8_t>(400 * 512, 0));
    v.Add_Data_File("BACK.TASU", 12, builder::Ta_Setup_Body(3));
    std::vector<uint8_t> bytes = v.Raw_Image();
    bytes.resize(300 * 512);
    const std::string image = Image(bytes, "cut.img");
    auto r = Psconv({"list", image});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("640 blocks (the image holds 300), alternating order, verified"),
              std::string::npos)
        << r.Out;
    r = Psconv({"get", image, "FRONT.TEXT"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    r = Psconv({"get", image, "BACK.TASU"});
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Err.find("could not be read (block " + std::to_string(v.Entry_At(3).First_Block) +
                         ": BIOS status 04h"),
              std::string::npos)
        << r.Err;
}

// A volume file cut short keeps the size its directory claims (not the PC floppy's, in
// which its blocks would fit), its free blocks are counted in it, one line says what the
// image lacks, and a file past the floppy's side 0 converts from where the volume has it.
TEST_F(Volumes, A_Volume_File_Cut_Short_Keeps_Its_Directory_Size) {
    builder::Volume_Builder v("CUT", 512);
    v.Add_Text_File("FRONT.TEXT", Text_Of(30));
    v.Add_File("PAD", builder::Kind::Untyped, std::vector<uint8_t>(330 * 512, 0));
    v.Add_Data_File("BACK.TASU", 12, builder::Ta_Setup_Body(3));
    ASSERT_LT(v.Entry_At(3).End_Block, 400);
    std::vector<uint8_t> bytes = v.Raw_Image(builder::Block_Order::Logical);
    bytes.resize(400 * 512);
    const std::string image = Image(bytes, "cut.vol");
    auto r = Psconv({"list", "-l", image});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "psconv: " + image +
                         ": a volume file cut short: its directory claims 512 blocks, the image "
                         "holds 400, so it lacks 112 blocks: blocks 400 to 511 are not there\n");
    const int used = v.Entry_At(3).End_Block - 6;
    for (const std::string& says :
         {std::string("  512 blocks (the image holds 400), logical order, verified by the "
                      "contents of 2 files\n"),
          "  512 blocks: 6 boot and directory, " + std::to_string(used) + " in files, " +
              std::to_string(506 - used) + " unused"}) {
        EXPECT_NE(r.Out.find(says), std::string::npos) << r.Out;
    }
    r = Psconv({"get", image, "BACK.TASU"});
    EXPECT_EQ(r.Status, 0) << r.Err;
}

// The real volumes, listed with their files, sizes and dates, and the TEXT files of the
// 1600-block Apple Pascal volume converted.
TEST_F(Volumes, The_Real_Volumes_Are_Listed_And_Their_Text_Converted) {
    for (const char* file : {"apple-pascal-1.3.po.gz", "vm-system.vol.gz", "pascal-blank.do.gz"}) {
        if (const std::string missing = test_support::Missing_Real_Volume(file); !missing.empty())
            GTEST_SKIP() << missing;
    }
    const std::string pascal =
        Image(test_support::Real_Volume("apple-pascal-1.3.po.gz"), "pascal.po");
    const std::string system = Image(test_support::Real_Volume("vm-system.vol.gz"), "system.vol");
    const std::string blank = Image(test_support::Real_Volume("pascal-blank.do.gz"), "blank.do");
    auto r = Psconv({"list", "--json", pascal, system, blank});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    for (const char* says : {
             "\"volume\": {\"name\": \"PASCAL\", \"date\": \"1984-11-07\", \"blocks\": 1600, "
             "\"image_blocks\": 1600, \"order\": "
             "\"logical\", \"verified\": true",
             "{\"entry\": 32, \"name\": \"HILBERT.TEXT\", \"class\": \"TEXT\", \"kind\": 3, "
             "\"kind_name\": \"TEXT\", \"first_block\": 582, \"last_block\": 587, "
             "\"last_block_bytes\": 512, "
             "\"size\": 3072, \"date\": "
             "\"1979-05-04\"}",
             "{\"entry\": 1, \"name\": \"SYSTEM.PASCAL\", \"class\": \"OTHER\", \"kind\": 2, "
             "\"kind_name\": \"CODE\", \"first_block\": 6, \"last_block\": 49, "
             "\"last_block_bytes\": 512, "
             "\"size\": 22528, \"date\": "
             "\"1985-09-03\"}",
             "\"volume\": {\"name\": \"SYSTEM\", \"date\": \"2011-05-18\", \"blocks\": 512, "
             "\"image_blocks\": 512, \"order\": "
             "\"logical\", \"verified\": true",
             "{\"entry\": 8, \"name\": \"SYSTEM.SYNTAX\", \"class\": \"OTHER\", \"kind\": 3, "
             "\"kind_name\": \"TEXT\", \"first_block\": 219, \"last_block\": 232, "
             "\"last_block_bytes\": 512, "
             "\"size\": 7168, \"date\": "
             "\"2011-05-18\"}",
             "\"volume\": {\"name\": \"BLANK\", \"date\": \"1984-11-07\", \"blocks\": 280, "
             "\"image_blocks\": 280, \"order\": \"dos33\", \"verified\": false, \"verdict\": \"not "
             "verified: no file on the volume takes a block\", \"file_count\": 0, \"free_blocks\": "
             "274, \"unused\": [{\"first\": 6, \"last\": 279}]},\n   \"files\": []",
         }) {
        EXPECT_NE(r.Out.find(says), std::string::npos) << says << "\n" << r.Out;
    }

    r = Psconv({"get-all", "--text", pascal, "-C", "text"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    int converted = 0;
    for (const char* name : {"BALANCED", "CROSSREF", "DISKIO", "GRAFCHARS", "GRAFDEMO", "HAZELGOTO",
                             "HILBERT", "SPIRODEMO", "TREE"}) {
        const auto out = Read_Host_File(Dir.File(std::string("text/") + name + ".TXT"));
        ASSERT_GT(out.size(), 100u) << name;
        EXPECT_EQ(std::count(out.begin(), out.end(), 0), 0) << name;
        EXPECT_EQ(std::count(out.begin(), out.end(), 16), 0) << name;
        EXPECT_EQ(std::count(out.begin(), out.end(), 13), std::count(out.begin(), out.end(), 10))
            << name;
        EXPECT_EQ(out[out.size() - 2], 13);
        EXPECT_EQ(out.back(), 10);
        ++converted;
    }
    EXPECT_EQ(converted, 9);
}

}  // namespace
