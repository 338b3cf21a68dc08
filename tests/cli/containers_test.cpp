// The commands and the menu program over images as users are given them: compressed, or in
// an archive beside other files. Each reads the image inside as it reads the image itself.
#include <string>
#include <vector>

#include "cli_support.h"
#include "packers/archive_writer.h"
#include "support/imd_writer.h"

namespace {

using namespace cli_test;
using packers::Packed;
using packers::Packing;
using test_support::Read_Host_File;
using test_support::Write_Host_File;

class Containers : public Cli {};

const std::vector<uint8_t> Readme = {'R', 'E', 'A', 'D', ' ', 'M', 'E', '\n'};

// The real volumes kept gzip'd are listed as they are, and zipped beside a README they
// convert as their expanded files do.
TEST_F(Containers, The_Real_Volumes_List_And_Convert_As_They_Are_Packed) {
    for (const char* file : {"vm-system.vol.gz", "apple-pascal-1.3.po.gz", "pascal-blank.do.gz"}) {
        SCOPED_TRACE(file);
        if (const std::string missing = test_support::Missing_Real_Volume(file); !missing.empty())
            GTEST_SKIP() << missing;
        const std::string gz = std::string(PSCONV_SHARED_DIR) + "/realdisks/" + file;
        // Expanded under its name without .gz, the order its ending says the usual one.
        const std::string name = std::string(file).substr(0, std::string(file).size() - 3);
        Write_Host_File(Dir.File(name), test_support::Real_Volume(file));
        const Result packed = Psconv({"list", "-l", gz});
        const Result plain = Psconv({"list", "-l", name});
        ASSERT_EQ(packed.Status, 0) << packed.Err;
        EXPECT_EQ(packed.Err, plain.Err);
        EXPECT_EQ(packed.Out.substr(packed.Out.find(':')), plain.Out.substr(plain.Out.find(':')));

        Write_Host_File(Dir.File("disk.zip"),
                        Packed(Packing::Zip, {{"README", Readme},
                                              {"DISK/" + name, test_support::Real_Volume(file)}}));
        const Result zipped = Psconv({"get-all", "--raw", "disk.zip", "-C", "zipped"});
        ASSERT_EQ(zipped.Status, 0) << zipped.Err;
        ASSERT_EQ(Psconv({"get-all", "--raw", name, "-C", "plain"}).Status, 0);
        EXPECT_EQ(Listing(Dir.File("zipped")), Listing(Dir.File("plain")));
        for (const std::string& f : Listing(Dir.File("plain")))
            EXPECT_EQ(Read_Host_File(Dir.File("zipped/" + f)),
                      Read_Host_File(Dir.File("plain/" + f)));
        fs::remove_all(Dir.File("zipped"));
        fs::remove_all(Dir.File("plain"));
    }
}

// get-all's mark is made of what the conversion reads: an image packed is marked as the
// image itself, raw or recorded.
TEST_F(Containers, Get_All_Marks_A_Packed_Image_As_The_Image_It_Holds) {
    const std::vector<uint8_t> raw = builder::Demo_Volume().Raw_Image();
    const std::vector<uint8_t> imd = test_support::Imd_Image(raw, {});
    Image(Small_Volume(), "other.img");
    Write_Host_File(Dir.File("demo.img"), raw);
    Write_Host_File(Dir.File("demo.imd"), imd);
    Write_Host_File(Dir.File("demo.img.gz"), Packed(Packing::Gzip, {{"", raw}}));
    Write_Host_File(Dir.File("demo.zip"),
                    Packed(Packing::Zip, {{"README", Readme}, {"DEMO.IMD", imd}}));
    ASSERT_EQ(Psconv({"get-all", "demo.img", "demo.imd", "other.img", "-C", "plain"}).Status, 0);
    ASSERT_EQ(Psconv({"get-all", "demo.img.gz", "demo.zip", "other.img", "-C", "packed"}).Status,
              0);
    EXPECT_EQ(Read_Host_File(Dir.File("packed/demo.img/.psconv-image")),
              Read_Host_File(Dir.File("plain/demo/.psconv-image")));
    EXPECT_EQ(Read_Host_File(Dir.File("packed/demo/.psconv-image")),
              Read_Host_File(Dir.File("plain/demo-2/.psconv-image")));
    EXPECT_NE(Read_Host_File(Dir.File("plain/demo/.psconv-image")),
              Read_Host_File(Dir.File("plain/demo-2/.psconv-image")));
}

TEST_F(Containers, Several_Images_Need_Member_In_The_Commands_And_The_Menu) {
    Write_Host_File(Dir.File("disks.zip"),
                    Packed(Packing::Zip, {{"DEMO.IMG", builder::Demo_Volume().Raw_Image()},
                                          {"SMALL.IMG", Small_Volume().Raw_Image()}}));
    Result r = Psconv({"list", "disks.zip"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "psconv: disks.zip: holds 2 disk images, DEMO.IMG and SMALL.IMG; --member NAME "
              "reads one of them\n");
    r = Psconv({"list", "--member", "SMALL.IMG", "disks.zip"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with("disks.zip: volume SMALL, dated 1984-12-13, 4 files\n")) << r.Out;
    r = Psconv({"check", "--member=DEMO.IMG", "disks.zip"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Psconv({"list", "--member", "A", "--member", "B", "disks.zip"}).Status, 2);
    EXPECT_EQ(Psconv({"list", "--member=", "disks.zip"}).Status, 2);

    const std::string binary = PSCONV_BINARY;
    std::string out;
    EXPECT_EQ(
        Shell("printf '4\\na\\n\\n5\\n' | " + binary + " -a disks.zip --member SMALL.IMG 2>&1",
              out),
        0);
    EXPECT_NE(out.find("Directory of : SMALL"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(Shell(binary + " -a disks.zip </dev/null 2>&1", out), 2);
    EXPECT_EQ(out,
              "psconv: disks.zip: holds 2 disk images, DEMO.IMG and SMALL.IMG; --member NAME "
              "reads one of them\n");
}

// A gzip file cut short: one line that says so, and the menu program does not start.
TEST_F(Containers, A_Compressed_Image_Cut_Short_Is_One_Line) {
    const std::vector<uint8_t> gz =
        Packed(Packing::Gzip, {{"", builder::Demo_Volume().Raw_Image()}});
    Write_Host_File(Dir.File("cut.img.gz"), std::vector<uint8_t>(gz.begin(), gz.end() - 100));
    const std::string line =
        "psconv: cut.img.gz: expected a gzip file, but this one is damaged or cut short "
        "(libarchive says: truncated gzip input)\n";
    const Result r = Psconv({"list", "cut.img.gz"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, line);
    std::string out;
    EXPECT_EQ(Shell(std::string(PSCONV_BINARY) + " -a cut.img.gz </dev/null 2>&1", out), 2);
    EXPECT_EQ(out, line);
}

}  // namespace
