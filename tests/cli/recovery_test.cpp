// Recovery on the command line: check's report of what can be recovered and of the
// directory's two copies, get-all --recover on volumes a file was removed from (the
// recovered bytes against the original files' conversions, the live files untouched), on a
// volume whose directory is noise and on one read from its copy, and get --blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Psconv;
using cli_test::Reference;
using test_support::Read_Host_File;

std::string Lines(int count, const std::string& what) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "    LINE " + std::to_string(i) + " OF " + what + "\n";
    return text;
}

// A TEXT file of two pages at 6 to 11, a setup file at 12 to 16, a TEXT file at 17 to 20, a
// data file at 21 to 26, a CODE file at 27 to 31.
builder::Volume_Builder Lab_Volume(int blocks = 640) {
    builder::Volume_Builder v("LAB", blocks);
    v.Add_Text_File("NOTES.TEXT", Lines(60, "THE NOTES"));
    v.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    v.Add_Text_File("PLAN.TEXT", "the plan\n");
    v.Add_Data_File("LAB.TADA", 12, builder::Ta_Data_Body(4));
    v.Add_Code_File("PROG.CODE", {{"PROG", 2000}});
    return v;
}

std::vector<uint8_t> Unreadable_Blocks_2_To_5(const builder::Volume_Builder& v) {
    return test_support::Imd_Image(v.Raw_Image(), test_support::Unavailable_Blocks({2, 3, 4, 5}));
}

class Recovery : public ::testing::Test {
  protected:
    Recovery() : Cwd(Dir.Path()) {}
    std::string Image(const builder::Volume_Builder& v, const std::string& name) {
        EXPECT_TRUE(v.Write_Raw_Image(Dir.File(name)));
        return name;
    }
    std::vector<uint8_t> Output(const std::string& name) { return Read_Host_File(Dir.File(name)); }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

// PLAN.TEXT removed from the middle (its entry gone, its pages there) and PROG.CODE from the
// end (its entry past the count): check names both, how sure and why, and the volume stays
// sound; the JSON holds them.
TEST_F(Recovery, Check_Tells_What_Can_Be_Recovered) {
    builder::Volume_Builder v = Lab_Volume();
    v.Remove_File(5);
    v.Remove_File(3);
    Image(v, "removed.img");
    auto r = Psconv({"check", "removed.img"});
    EXPECT_EQ(r.Status, 0) << r.Out;
    EXPECT_NE(r.Out.find("  recoverable files (2):\n"
                         "    BLOCK17.TEXT     17 to 20        TEXT, found by its contents: high\n"
                         "      its header and 1 page of sound text; the text ends where the "
                         "unused region ends\n"
                         "    PROG.CODE        27 to 31        CODE, stale entry 5: high\n"
                         "      its blocks are untouched by any live file, and its segment "
                         "dictionary fits them\n"
                         "  sound\n"),
              std::string::npos)
        << r.Out;

    r = Psconv({"check", "--json", "removed.img"});
    EXPECT_NE(r.Out.find("\"directory_copies\": null,\n   \"whole_volume_scanned\": false, "
                         "\"recoverable\": [\n    {\"name\": \"BLOCK17.TEXT\", \"found_by\": "
                         "\"contents\", \"kind\": 3, \"kind_name\": \"TEXT\", \"first_block\": "
                         "17, \"last_block\": 20, \"last_block_bytes\": 512, \"confidence\": "
                         "\"high\", \"recoverable\": true, \"reason\": "),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("{\"name\": \"PROG.CODE\", \"found_by\": \"stale entry\", \"entry\": 5, "
                         "\"stored_name\": \"PROG.CODE\", \"claimed_last_block\": 31, \"kind\": 2"),
              std::string::npos)
        << r.Out;
}

// The recovered files hold what the files held (converted as get-all converts their kind
// and class), in recovered/ apart from the live files, whose outputs are those of a run
// without --recover; a stale entry with a live file's name is named from its blocks.
TEST_F(Recovery, Get_All_Recover_Writes_The_Removed_Files_As_They_Were) {
    const builder::Volume_Builder original = Lab_Volume();
    builder::Volume_Builder v = Lab_Volume();
    v.Remove_File(5);  // PROG.CODE, at the end
    v.Remove_File(4);  // LAB.TADA, at the end then
    v.Remove_File(2);  // RUN1.SASU, from the middle
    v.Add_Text_File("PROG.CODE", "a TEXT file of a removed file's name\n");
    Image(v, "removed.img");

    auto plain = Psconv({"get-all", "--text", "removed.img", "-C", "plain"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    auto r = Psconv({"get-all", "--text", "--recover", "removed.img", "-C", "out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    for (const std::string& name : cli_test::Listing(Dir.File("plain")))
        EXPECT_EQ(Output("out/" + name), Output("plain/" + name)) << name;

    const std::vector<uint8_t> code = original.Logical_Blocks();
    const std::vector<uint8_t> code_blocks(code.begin() + 27 * 512, code.begin() + 32 * 512);
    const std::vector<std::string> expected = {"NOTES.TXT",
                                               "PLAN.TXT",
                                               "PROGCODE.TXT",
                                               "recovered",
                                               "recovered/BLOCK12.DATA",
                                               "recovered/BLOCK27.CODE",
                                               "recovered/LAB.TAD"};
    EXPECT_EQ(cli_test::Listing(Dir.File("out")), expected);
    EXPECT_EQ(Output("out/recovered/LAB.TAD"), Reference(original, 4, false));
    EXPECT_EQ(Output("out/recovered/BLOCK27.CODE"), code_blocks);
    const std::vector<uint8_t> setup(code.begin() + 12 * 512, code.begin() + 17 * 512);
    EXPECT_EQ(Output("out/recovered/BLOCK12.DATA"), setup);

    // Again: the recovered files exist, and are kept with --skip-existing.
    r = Psconv({"get-all", "--recover", "removed.img", "-C", "out"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("LAB.TAD exists"), std::string::npos) << r.Err;
    EXPECT_EQ(
        Psconv({"get-all", "--recover", "--skip-existing", "removed.img", "-C", "out"}).Status, 0);
}

// A directory overwritten with noise, no copy kept: every file known by its contents is
// recovered, the TEXT files as text; the line says the directory is not sound.
TEST_F(Recovery, A_Volume_Whose_Directory_Is_Noise_Gives_What_Its_Blocks_Hold) {
    const builder::Volume_Builder v = Lab_Volume();
    std::vector<uint8_t> raw = v.Raw_Image();
    for (int i = 2 * 512; i < 6 * 512; ++i)
        raw[i] = static_cast<uint8_t>(i * 7 + 1);
    test_support::Write_Host_File(Dir.File("noise.img"), raw);
    EXPECT_EQ(Psconv({"get-all", "noise.img"}).Status, 1);
    auto r = Psconv({"get-all", "--recover", "noise.img", "-C", "out"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err,
              "psconv: noise.img: no copy of the directory is sound (block 2 holds no p-System "
              "volume header (its first block is 2049, not 0)); only what its blocks hold by "
              "their contents is recovered\n");
    EXPECT_EQ(cli_test::Listing(Dir.File("out")),
              (std::vector<std::string>{"recovered", "recovered/BLOCK12.DATA",
                                        "recovered/BLOCK17.TXT", "recovered/BLOCK21.DATA",
                                        "recovered/BLOCK27.CODE", "recovered/BLOCK6.TXT"}));
    EXPECT_EQ(Output("out/recovered/BLOCK6.TXT"), Reference(v, 1, true));
    EXPECT_EQ(Output("out/recovered/BLOCK17.TXT"), Reference(v, 3, true));
    r = Psconv({"check", "noise.img"});
    EXPECT_NE(r.Out.find("  recoverable files (5), found in the whole volume, as no directory "
                         "is sound:\n"),
              std::string::npos)
        << r.Out;
}

// Blocks 2 to 5 unreadable, the copy in 6 to 9 sound: every command reads the volume, and
// says so in one line; check names the copy read.
TEST_F(Recovery, A_Volume_Is_Read_From_Its_Directory_Copy) {
    builder::Volume_Builder v("DUP");
    v.Keep_Directory_Copy();
    v.Add_Text_File("A.TEXT", "alpha\n");
    v.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    test_support::Write_Host_File(Dir.File("dup.imd"), Unreadable_Blocks_2_To_5(v));
    const std::string notice =
        "psconv: dup.imd: the directory's blocks 2 to 5 do not read (BIOS status 04h); reading "
        "its copy in blocks 6 to 9\n";
    auto r = Psconv({"list", "dup.imd"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, notice);
    EXPECT_NE(r.Out.find("  B.SASU          SASU  DATA        14"), std::string::npos) << r.Out;
    r = Psconv({"get-all", "--text", "dup.imd", "-C", "out"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, notice);
    EXPECT_EQ(Output("out/A.TXT"), Reference(v, 1, true));
    r = Psconv({"check", "dup.imd"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("  directory copies: blocks 2 to 5 do not read (BIOS status 04h); read "
                         "from blocks 6 to 9\n"),
              std::string::npos)
        << r.Out;

    // Copies that differ are listed field by field.
    builder::Volume_Builder newer = v;
    newer.Add_Text_File("C.TEXT", "gamma\n");
    std::vector<uint8_t> raw = newer.Raw_Image();
    const std::vector<uint8_t> older = v.Raw_Image();
    std::copy_n(older.begin() + 2 * 512, 4 * 512, raw.begin() + 2 * 512);
    test_support::Write_Host_File(Dir.File("differ.img"), raw);
    r = Psconv({"check", "differ.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("  directory copies (2 differences; read from blocks 2 to 5):\n"
                         "    volume header, file count: 2 in blocks 2 to 5, 3 in blocks 6 to 9\n"
                         "    entry 3, C.TEXT: in blocks 6 to 9 only (past the other's file "
                         "count)\n"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("the directory's copies do not agree"), std::string::npos) << r.Out;
}

// Blocks as they are, in the volume's order (an Apple disk's blocks are two sectors of a
// track each), unreadable ones zeroed and named, the copy kept apart as damaged; a run past
// the volume and arguments that make no run are refused.
TEST_F(Recovery, Get_Blocks_Copies_A_Run_Of_Blocks_As_It_Is) {
    builder::Volume_Builder v = Lab_Volume(280);
    for (int b = 32; b < 280; ++b)  // the free blocks, told apart
        v.Block(b)[300] = static_cast<uint8_t>(b);
    const std::vector<uint8_t> logical = v.Logical_Blocks();
    ASSERT_TRUE(v.Write_Raw_Image(Dir.File("lab.do"), builder::Block_Order::Dos_33));
    auto r = Psconv({"get", "--blocks", "3-40", "lab.do", "-o", "run.bin"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Output("run.bin"),
              std::vector<uint8_t>(logical.begin() + 3 * 512, logical.begin() + 41 * 512));
    r = Psconv({"get", "--blocks", "639-639", "lab.do"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "psconv: lab.do: blocks 639 to 639 are not all on the volume, whose blocks are 0 "
              "to 279\n");

    test_support::Write_Host_File(
        Dir.File("damaged.imd"),
        test_support::Imd_Image(Lab_Volume().Raw_Image(), test_support::Unavailable_Blocks({10})));
    r = Psconv({"get", "--blocks", "8-11", "damaged.imd"});
    EXPECT_EQ(r.Status, 3);
    EXPECT_NE(r.Err.find("8-11: 1 block of the file could not be read (block 10: BIOS status "
                         "04h) and was read as zeros; the conversion is kept apart as "
                         "BLOCKS8-11.BIN.damaged"),
              std::string::npos)
        << r.Err;
    const std::vector<uint8_t> copy = Output("BLOCKS8-11.BIN.damaged");
    ASSERT_EQ(copy.size(), 4u * 512);
    EXPECT_EQ(std::vector<uint8_t>(copy.begin() + 2 * 512, copy.begin() + 3 * 512),
              std::vector<uint8_t>(512, 0));

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"get", "--blocks", "7", "lab.do"},
          {"get", "--blocks", "9-3", "lab.do"},
          {"get", "--blocks", "a-b", "lab.do"},
          {"get", "--blocks", "-1-3", "lab.do"},
          {"get", "--blocks", "3-4", "lab.do", "NOTES.TEXT"}}) {
        r = Psconv(args);
        EXPECT_EQ(r.Status, 2) << args[2];
        EXPECT_NE(r.Err.find("Try 'psconv get --help'"), std::string::npos) << r.Err;
    }
}

// A real volume (the Apple Pascal 1.3 system disk) with a Pascal source removed as the
// filer removes it: the recovered text is what get gave of the file before.
TEST_F(Recovery, A_File_Removed_From_A_Real_Volume_Comes_Back) {
    const std::string file = "apple-pascal-1.3.po.gz";
    if (const std::string missing = test_support::Missing_Real_Volume(file); !missing.empty())
        GTEST_SKIP() << missing;
    std::vector<uint8_t> logical = test_support::Real_Volume(file);
    test_support::Write_Host_File(Dir.File("before.po"), logical);
    // Its directory, as the filer changes it: the entries after HILBERT.TEXT move up one
    // place and the count drops.
    uint8_t* directory = &logical[2 * 512];
    const int count = directory[16];
    int removed = 0;
    for (int i = 1; i <= count; ++i) {
        if (std::string(reinterpret_cast<char*>(directory + 26 * i + 7), directory[26 * i + 6]) ==
            "HILBERT.TEXT")
            removed = i;
    }
    ASSERT_GT(removed, 0);
    const int first = directory[26 * removed] | directory[26 * removed + 1] << 8;
    std::copy(directory + 26 * (removed + 1), directory + 26 * (count + 1),
              directory + 26 * removed);
    directory[16] = static_cast<uint8_t>(count - 1);
    test_support::Write_Host_File(Dir.File("after.po"), logical);

    ASSERT_EQ(Psconv({"get", "before.po", "HILBERT.TEXT", "-o", "hilbert.txt"}).Status, 0);
    auto r = Psconv({"get-all", "--recover", "after.po", "-C", "out"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const std::string recovered = "out/recovered/BLOCK" + std::to_string(first) + ".TXT";
    EXPECT_EQ(Output(recovered), Output("hilbert.txt")) << recovered;
}

}  // namespace
