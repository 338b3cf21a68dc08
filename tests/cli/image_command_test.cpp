// psconv image: the sectors of an image as a sector image in the order its name gives, the
// ones that did not read as zeros, the ddrescue mapfile of them (read back by ddrescue's own
// ddrescuelog where it is installed), and what it refuses.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Psconv;
using test_support::Read_Host_File;

// The mapfile's lines after its comments and status line.
std::string Runs_Of(const std::string& mapfile) {
    const std::string head = "#      pos        size  status\n";
    const std::size_t at = mapfile.find(head);
    return at == std::string::npos ? mapfile : mapfile.substr(at + head.size());
}

class Image_Command : public ::testing::Test {
  protected:
    Image_Command() : Cwd(Dir.Path()) {}
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        test_support::Write_Host_File(Dir.File(name), bytes);
    }
    std::vector<uint8_t> Read(const std::string& name) { return Read_Host_File(Dir.File(name)); }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

// The damaged demo volume as ImageDisk records it: three sectors unavailable. The image is
// the floppy as dd dumps it with zeros there, the mapfile marks them, the status is 1.
TEST_F(Image_Command, A_Damaged_Disk_Is_Written_With_Zeros_And_Its_Mapfile) {
    const builder::Volume_Builder demo = builder::Demo_Volume();
    const std::vector<int> damaged = {11, 12, 20};
    Write("damaged.imd",
          test_support::Imd_Image(demo.Raw_Image(), test_support::Unavailable_Blocks(damaged)));
    const auto r = Psconv({"image", "damaged.imd", "-o", "out.img", "--mapfile", "out.map"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "psconv: damaged.imd: out.img was written, but 3 of its 640 sectors did not read "
              "and are zeros (out.map marks them; psconv check damaged.imd names the files "
              "they lie in)\n");
    std::vector<uint8_t> expected = demo.Raw_Image();
    for (const int b : damaged) {
        const builder::Physical_Sector p = builder::Block_To_Sector(b);
        const long at =
            builder::Raw_Offset(p.Track, p.Head, p.Sector, builder::Block_Order::Alternating);
        std::fill_n(expected.begin() + at, 512, 0);
    }
    EXPECT_EQ(Read("out.img"), expected);
    const std::vector<uint8_t> map = Read("out.map");
    const std::string mapfile(map.begin(), map.end());
    EXPECT_EQ(mapfile.rfind("# Mapfile. Created by psconv ", 0), 0u) << mapfile;
    EXPECT_EQ(Runs_Of(mapfile),
              "0x00000000  0x00002600  +\n"
              "0x00002600  0x00000400  -\n"
              "0x00002A00  0x00001E00  +\n"
              "0x00004800  0x00000200  -\n"
              "0x00004A00  0x0004B600  +\n");

    // ddrescue's own tool reads it: the bad sectors are 512-byte blocks 19, 20 and 36.
    std::string listed;
    if (cli_test::Shell("command -v ddrescuelog >/dev/null", listed) != 0)
        GTEST_SKIP() << "ddrescuelog (gddrescue) is not installed: the mapfile is not read back";
    listed.clear();
    EXPECT_EQ(cli_test::Shell("ddrescuelog -l- out.map", listed), 0);
    EXPECT_EQ(listed, "19\n20\n36\n");
}

// What the mapfile is for: ddrescue merges a second capture of the disk into the first,
// copying only what the first lacks and the second read.
TEST_F(Image_Command, Ddrescue_Merges_A_Later_Capture_By_The_Mapfiles) {
    std::string shell;
    if (cli_test::Shell("command -v ddrescue >/dev/null", shell) != 0)
        GTEST_SKIP() << "ddrescue (gddrescue) is not installed: no capture is merged";
    const builder::Volume_Builder demo = builder::Demo_Volume();
    Write("first.imd", test_support::Imd_Image(demo.Raw_Image(),
                                               test_support::Unavailable_Blocks({11, 12, 20})));
    Write("second.imd",
          test_support::Imd_Image(demo.Raw_Image(), test_support::Unavailable_Blocks({12, 30})));
    EXPECT_EQ(Psconv({"image", "first.imd", "-o", "disk.img", "--mapfile", "disk.map"}).Status, 1);
    EXPECT_EQ(Psconv({"image", "second.imd", "-o", "second.img", "--mapfile", "second.map"}).Status,
              1);
    ASSERT_EQ(cli_test::Shell("ddrescue -r1 --domain-mapfile=second.map second.img disk.img "
                              "disk.map >/dev/null 2>&1",
                              shell),
              0);
    // Only block 12 read in neither; block 30, which only the second lacks, stays as the first
    // read it.
    std::vector<uint8_t> expected = demo.Raw_Image();
    const builder::Physical_Sector p = builder::Block_To_Sector(12);
    std::fill_n(expected.begin() + builder::Raw_Offset(p.Track, p.Head, p.Sector,
                                                       builder::Block_Order::Alternating),
                512, 0);
    EXPECT_EQ(Read("disk.img"), expected);
    shell.clear();
    EXPECT_EQ(cli_test::Shell("ddrescuelog -l- disk.map", shell), 0);
    EXPECT_EQ(shell, "20\n");
}

// The order comes from OUT's name, or --order; the image read keeps the order its contents
// show. A sound disk gives status 0 and, to a pipe, no line.
TEST_F(Image_Command, Each_Name_Gives_Its_Order) {
    const builder::Volume_Builder demo = builder::Demo_Volume();
    builder::Volume_Builder apple("APPLE", 280);
    apple.Add_Text_File("ONE.TEXT", "first line\nsecond line\n");
    Write("sides.img", demo.Raw_Image(builder::Block_Order::Sequential));
    Write("apple.do", apple.Raw_Image(builder::Block_Order::Dos_33));
    struct Case {
        std::vector<std::string> Args;
        std::string Out;
        std::vector<uint8_t> Expected;
    };
    const Case cases[] = {
        {{"sides.img", "-o", "dd.img"}, "dd.img", demo.Raw_Image()},
        {{"sides.img", "-o", "blocks.VOL"},
         "blocks.VOL",
         demo.Raw_Image(builder::Block_Order::Logical)},
        {{"apple.do", "-o", "apple.po"},
         "apple.po",
         apple.Raw_Image(builder::Block_Order::Logical)},
        {{"apple.po", "-o", "again.dsk"},
         "again.dsk",
         apple.Raw_Image(builder::Block_Order::Dos_33)},
        {{"dd.img", "--order", "sequential", "-o", "sides.bin"},
         "sides.bin",
         demo.Raw_Image(builder::Block_Order::Sequential)},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"image"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const auto r = Psconv(args);
        EXPECT_EQ(r.Status, 0) << c.Out << ": " << r.Err;
        EXPECT_EQ(r.Err, "") << c.Out;
        EXPECT_EQ(Read(c.Out), c.Expected) << c.Out;
    }
    const auto r = Psconv({"image", "apple.do", "-o", "told.po"}, true);
    EXPECT_EQ(r.Err, "psconv: apple.do: wrote told.po (143360 bytes)\n");
}

// What it refuses, each with one line, and what it leaves as it was.
TEST_F(Image_Command, Refusals_Leave_Everything_As_It_Was) {
    builder::Volume_Builder apple("APPLE", 280);
    apple.Add_Text_File("ONE.TEXT", "first line\n");
    Write("apple.do", apple.Raw_Image(builder::Block_Order::Dos_33));
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    Write("old.img", {1, 2, 3});
    ASSERT_EQ(::mkdir(Dir.File("dir.img").c_str(), 0755), 0);
    struct Case {
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    const Case cases[] = {
        {{"apple.do", "-o", "pc.img"},
         1,
         "psconv: apple.do: an Apple II disk (35 tracks of 16 sectors of 256 bytes) does not "
         "fit alternating order, which holds a PC floppy's 640 blocks; write it in logical "
         "(.po, .vol) or dos33 (.do, .dsk) order\n"},
        {{"demo.img", "-o", "old.img"},
         1,
         "psconv: demo.img: old.img exists (--force overwrites it)\n"},
        {{"demo.img", "-o", "dir.img", "--force"},
         1,
         "psconv: demo.img: dir.img is a directory; not overwritten\n"},
        {{"demo.img", "-o", "none/out.img"},
         1,
         "psconv: demo.img: cannot create none/out.img: No such file or directory\n"},
        {{"demo.img", "-o", "out.bin"},
         2,
         "psconv: image: the name out.bin gives no order (.img (alternating), .po or .vol "
         "(logical), .do or .dsk (dos33)): give --order\nTry 'psconv image --help'.\n"},
        {{"demo.img"},
         2,
         "psconv: image: give the image to write with -o OUT\nTry 'psconv image --help'.\n"},
        {{"demo.img", "-o", "a.img", "--mapfile", "./a.img"},
         2,
         "psconv: image: the mapfile and the image are one file, a.img; give each a name of "
         "its own\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"image"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const auto r = Psconv(args);
        EXPECT_EQ(r.Status, c.Status) << c.Args.back();
        EXPECT_EQ(r.Err, c.Err);
    }
    EXPECT_EQ(cli_test::Listing(Dir.Path()),
              (std::vector<std::string>{"apple.do", "demo.img", "dir.img", "old.img"}));

    // An image read in an order its contents cannot tell: --order here names the one written,
    // --read-order the one read.
    const builder::Volume_Builder two = cli_test::Ambiguous_Volume();
    Write("two.img", two.Raw_Image());
    const auto ambiguous = Psconv({"image", "two.img", "-o", "two.po"});
    EXPECT_EQ(ambiguous.Status, 2);
    EXPECT_NE(ambiguous.Err.find("psconv: two.img: the block order is ambiguous"),
              std::string::npos);
    EXPECT_NE(
        ambiguous.Err.find(
            "\npsconv: two.img: psconv image reads it in the order that --read-order gives\n"),
        std::string::npos)
        << ambiguous.Err;
    // Read as sequential, written as dd dumps it, and back: the same bytes as at first.
    EXPECT_EQ(Psconv({"image", "two.img", "--read-order", "sequential", "-o", "two.dd.img"}).Status,
              0);
    EXPECT_NE(Read("two.dd.img"), two.Raw_Image());
    EXPECT_EQ(Psconv({"image", "two.dd.img", "--read-order", "alternating", "--order", "sequential",
                      "-o", "back.bin"})
                  .Status,
              0);
    EXPECT_EQ(Read("back.bin"), two.Raw_Image());
    for (const char* name : {"two.img", "two.dd.img", "back.bin"})
        ASSERT_EQ(::unlink(Dir.File(name).c_str()), 0);
    EXPECT_EQ(Read("old.img"), (std::vector<uint8_t>{1, 2, 3}));

    // --force replaces the file, read-only too, and only once the new one is whole.
    ASSERT_EQ(::chmod(Dir.File("old.img").c_str(), 0444), 0);
    EXPECT_EQ(Psconv({"image", "demo.img", "-o", "old.img", "--force"}).Status, 0);
    EXPECT_EQ(Read("old.img"), builder::Demo_Volume().Raw_Image());
}

// A disk that fills up, or a name taken while the image was written, leaves nothing under
// the name: not part of the image, nor its temporary.
TEST_F(Image_Command, A_Failing_Host_Leaves_No_Part_Of_The_Image) {
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    platform::Faulty_Host_Files files;
    files.Fill_After(100000);
    const auto r = Psconv({"image", "demo.img", "-o", "out.img"}, false, &files);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "psconv: demo.img: writing out.img failed after 100000 bytes: the disk is full; "
              "nothing written under its name\n");
    EXPECT_EQ(cli_test::Listing(Dir.Path()), (std::vector<std::string>{"demo.img"}));
    files.Clear_Faults();
    files.Fail_Rename(EEXIST);
    const auto taken = Psconv({"image", "demo.img", "-o", "out.img"}, false, &files);
    EXPECT_EQ(taken.Status, 1);
    EXPECT_EQ(taken.Err,
              "psconv: demo.img: out.img was taken while it was written; not overwritten\n");
    EXPECT_EQ(cli_test::Listing(Dir.Path()), (std::vector<std::string>{"demo.img"}));
}

}  // namespace
