// Apple II images the commands read beside raw ones: what a 2IMG header says of its disk, in
// the listings of list and check, text and JSON; NIB images listed and converted as the
// volume in block order is.
#include <string>
#include <vector>

#include "cli_support.h"
#include "packers/nib_writer.h"
#include "packers/two_img_writer.h"

namespace {

using namespace cli_test;

class Apple_Images : public Cli {
  protected:
    // A volume of 280 blocks in DOS 3.3 order after a header of the creator's, the flags
    // (bit 31 write-protected, bit 8 a volume number in the low byte) given.
    std::string Write(const std::string& name, uint32_t flags) {
        builder::Volume_Builder volume("APPLE", 280);
        volume.Add_Text_File("HELLO.TEXT", "program hello;\nbegin\nend.\n");
        volume.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
        test_support::Write_Host_File(
            Dir.File(name), packers::Two_Img_Image(volume.Raw_Image(builder::Block_Order::Dos_33),
                                                   {.Creator = "B2TR", .Flags = flags}));
        return name;
    }
};

TEST_F(Apple_Images, A_2img_Header_Is_Listed_Under_The_Volume) {
    const std::string locked = Write("locked.2mg", 0x80000100u | 9);
    const std::string plain = Write("plain.2mg", 0);
    Result r = Psconv({"list", locked, plain});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("locked.2mg: volume APPLE, dated 1984-12-13, 2 files\n"
                         "  280 blocks, dos33 order, verified by the contents of 2 files\n"
                         "  2IMG header: made by B2TR, DOS 3.3 order, volume 9, write-protected\n"
                         "  NAME"),
              std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("  2IMG header: made by B2TR, DOS 3.3 order, no volume number, not "
                         "write-protected\n"),
              std::string::npos)
        << r.Out;
    r = Psconv({"check", locked});
    EXPECT_NE(r.Out.find("verified by the contents of 2 files\n"
                         "  2IMG header: made by B2TR, DOS 3.3 order, volume 9, write-protected\n"
                         "  unused regions"),
              std::string::npos)
        << r.Out;
    const std::string json =
        "\"header\": {\"format\": \"2IMG\", \"creator\": \"B2TR\", \"data\": "
        "\"dos33\", \"write_protected\": true, \"volume_number\": 9}";
    for (const char* command : {"list", "check"}) {
        r = Psconv({command, "--json", locked});
        EXPECT_NE(r.Out.find(json), std::string::npos) << r.Out;
    }
}

// The real Apple Pascal volume and a volume of files, as NIB images: listed, checked and
// converted as the volumes in block order are.
TEST_F(Apple_Images, A_Nib_Lists_And_Converts_As_Its_Volume_Does) {
    if (const std::string missing = test_support::Missing_Real_Volume("pascal-blank.do.gz");
        !missing.empty())
        GTEST_SKIP() << missing;
    // The real volume is in DOS 3.3 order: its blocks through the published skew.
    const std::vector<uint8_t> dos = test_support::Real_Volume("pascal-blank.do.gz");
    std::vector<uint8_t> blank(dos.size());
    for (int block = 0; block < 280; ++block) {
        const auto [first, second] = builder::Dos_33_Offsets(block);
        std::copy_n(dos.begin() + first, 256, blank.begin() + block * 512);
        std::copy_n(dos.begin() + second, 256, blank.begin() + block * 512 + 256);
    }
    test_support::Write_Host_File(Dir.File("blank.nib"), packers::Nib_Image(blank));
    Result r = Psconv({"list", "blank.nib"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "blank.nib: volume BLANK, dated 1984-11-07, 0 files\n"
              "  280 blocks, the sectors as a NIB image records them, not verified: no file on "
              "the volume takes a block\n");

    builder::Volume_Builder volume("FILES", 280);
    volume.Add_Text_File("HELLO.TEXT", "program hello;\nbegin\n    writeln('hi')\nend.\n");
    volume.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
    volume.Add_Data_File("A.B.SADA", 12, builder::Sa_Data_Body(12, 1, 5, 4, 2));
    const std::vector<uint8_t> blocks = volume.Raw_Image(builder::Block_Order::Logical);
    test_support::Write_Host_File(Dir.File("files.nib"), packers::Nib_Image(blocks));
    test_support::Write_Host_File(Dir.File("files.po"), blocks);
    r = Psconv({"check", "files.nib"});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    ASSERT_EQ(Psconv({"get-all", "--text", "files.nib", "-C", "nib"}).Status, 0);
    ASSERT_EQ(Psconv({"get-all", "--text", "files.po", "-C", "po"}).Status, 0);
    EXPECT_EQ(Listing(Dir.File("nib")),
              (std::vector<std::string>{"AB.SAD", "HELLO.TXT", "RUN1.SAS"}));
    for (const std::string& f : Listing(Dir.File("po")))
        EXPECT_EQ(test_support::Read_Host_File(Dir.File("nib/" + f)),
                  test_support::Read_Host_File(Dir.File("po/" + f)))
            << f;
}

}  // namespace
