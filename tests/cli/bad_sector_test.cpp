// The real program on a real host whose reads of one sector of the image fail, as a bad
// sector's do (the preloaded library of tests/shim): what one bad sector costs check and
// get-all, and that a sector which fails and then reads is sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Listing;
using cli_test::Shell;
using test_support::Read_Host_File;

// The demo volume in a 4096-block volume file, and on the PC floppy. Block 20 lies in
// RUN1.SASU (blocks 18 to 23): at byte 10240 of the volume file; on the floppy at
// cylinder 2 head 0 sector 5, sector 36 of the image.
constexpr int Bad_Block = 20;

struct Bad_Image {
    const char* Name;
    int64_t Bad_Offset;
    const char* Where;  // how check names the bad block's place
};
const Bad_Image Images[] = {
    {"big.vol", Bad_Block * 512, "bytes 10240 to 10751 of the image"},
    {"demo.img", 36 * 512, "cylinder  2 head 0 sector  5"},
};

class Bad_Sector : public ::testing::Test {
  protected:
    Bad_Sector() : Cwd(Dir.Path()) {
        EXPECT_TRUE(builder::Demo_Volume(4096).Write_Raw_Image(Dir.File("big.vol"),
                                                               builder::Block_Order::Logical));
        EXPECT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    }
    // psconv ARGS with the reads of 512 bytes at offset of image failing `times` times (for
    // ever when negative); its exit status, and its standard output and error together.
    int Run(const std::string& args, const std::string& image, int64_t offset, int times,
            std::string& output) {
        output.clear();
        // The sanitizers' runtime wants to come first among the preloaded libraries.
        const char* asan = std::getenv("ASAN_OPTIONS");
        return Shell("LD_PRELOAD=" + std::string(PSCONV_READ_FAULTS) + " PSCONV_FAULT_FILE=" +
                         image + " PSCONV_FAULT_FROM=" + std::to_string(offset) +
                         " PSCONV_FAULT_TIMES=" + std::to_string(times) +
                         " ASAN_OPTIONS=" + (asan != nullptr ? asan : "") +
                         ":verify_asan_link_order=0 " + PSCONV_BINARY + " " + args + " 2>&1",
                     output);
    }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

// check reads every block with three tries: one bad sector is one unreadable sector in one
// damaged file; a sector that fails once and then reads is sound.
TEST_F(Bad_Sector, Check_Finds_The_One_Bad_Sector_And_Nothing_Else) {
    for (const Bad_Image& image : Images) {
        SCOPED_TRACE(image.Name);
        std::string out;
        EXPECT_EQ(Run(std::string("check ") + image.Name, image.Name, image.Bad_Offset, -1, out),
                  1);
        for (const std::string& line :
             {"  unreadable sectors (1):\n    block   20  " + std::string(image.Where) +
                  "  BIOS status 20h  in RUN1.SASU\n",
              std::string("    RUN1.SASU        18 to 23        damaged (block 20 unreadable)\n"),
              std::string("  not sound: 1 unreadable sector, 0 directory problems; 1 file "
                          "damaged, 0 files suspect\n")}) {
            EXPECT_NE(out.find(line), std::string::npos) << out;
        }
        EXPECT_EQ(Run(std::string("check ") + image.Name, image.Name, image.Bad_Offset, 1, out), 0)
            << out;
    }
}

// get-all writes every file whole but the one the bad sector lies in, and that one with
// only the bad block as zeros, kept apart as a damaged copy (exit status 3); a sector that
// fails once converts whole, exit 0.
TEST_F(Bad_Sector, Get_All_Loses_One_Block) {
    std::string out;
    ASSERT_EQ(Shell(std::string(PSCONV_BINARY) + " get-all --text demo.img -C sound 2>&1", out), 0)
        << out;
    const std::vector<std::string> names = Listing("sound");
    ASSERT_EQ(names.size(), 9u);
    for (const Bad_Image& image : Images) {
        SCOPED_TRACE(image.Name);
        test_support::Temp_Dir damaged, recovered;
        EXPECT_EQ(Run(std::string("get-all --text ") + image.Name + " -C " + damaged.Path(),
                      image.Name, image.Bad_Offset, -1, out),
                  3);
        const std::size_t told = out.find("could not be read");
        EXPECT_NE(out.find(std::string(image.Name) +
                           ": RUN1.SASU: 1 block of the file could not be read (block 20: BIOS "
                           "status 20h) and was read as zeros; the conversion is kept apart as "
                           "RUN1.SAS.damaged"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("could not be read", told + 1), std::string::npos) << out;
        EXPECT_EQ(Run(std::string("get-all --text ") + image.Name + " -C " + recovered.Path(),
                      image.Name, image.Bad_Offset, 1, out),
                  0)
            << out;
        for (const std::string& name : names) {
            const auto sound = Read_Host_File(Dir.File("sound/" + name));
            EXPECT_EQ(Read_Host_File(recovered.File(name)), sound) << name;
            const auto with_zeros =
                Read_Host_File(damaged.File(name == "RUN1.SAS" ? "RUN1.SAS.damaged" : name));
            EXPECT_EQ(with_zeros.size(), sound.size()) << name;
            EXPECT_EQ(with_zeros == sound, name != "RUN1.SAS") << name;
        }
    }
}

// A sector among the first the image is opened by (its directory, here) is damage like any
// other: when it reads on a later try the volume is listed; when it never reads, check
// reports the directory as unreadable, not the image as one that cannot be opened.
TEST_F(Bad_Sector, A_Bad_Directory_Sector_Is_Damage_Not_A_Refusal) {
    std::string out;
    EXPECT_EQ(Run("list big.vol", "big.vol", 3 * 512, 3, out), 0) << out;
    EXPECT_NE(out.find("big.vol: volume DEMO, dated 1984-12-13, 10 files"), std::string::npos)
        << out;
    EXPECT_EQ(Run("check big.vol", "big.vol", 3 * 512, -1, out), 1);
    EXPECT_NE(out.find("block    3  bytes 1536 to 2047 of the image  BIOS status 20h  in the "
                       "directory"),
              std::string::npos)
        << out;
}

// An image that libdsk reads is read whole first, each failing read tried again.
TEST_F(Bad_Sector, An_ImageDisk_File_That_Fails_A_Read_Then_Reads_Opens) {
    test_support::Write_Host_File(Dir.File("demo.imd"),
                                  test_support::Imd_Image(builder::Demo_Volume().Raw_Image(), {}));
    std::string out;
    EXPECT_EQ(Run("list demo.imd", "demo.imd", 20000, 2, out), 0) << out;
    EXPECT_NE(out.find("demo.imd: volume DEMO, dated 1984-12-13, 10 files"), std::string::npos)
        << out;
    EXPECT_EQ(Run("list demo.imd", "demo.imd", 20000, -1, out), 1);
    EXPECT_EQ(out, "psconv: demo.imd: cannot be read (Input/output error)\n");
}

}  // namespace
