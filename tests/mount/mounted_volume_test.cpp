// What a mount shows of a volume, asked of it directly as FUSE would ask: the folders,
// names, sizes and dates, the bytes, and reads that meet a block that does not read.
#include "mount/mounted_volume.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sstream>

#include "cli/dates.h"
#include "encoders/disk_tracks.h"
#include "encoders/woz_writer.h"
#include "mount/mount.h"
#include "mount_support.h"
#include "support/test_run.h"

namespace {

using cli_test::Psconv;
using test_support::Read_Host_File;

class Mounted : public ::testing::Test {
  protected:
    Mounted() : Cwd(Dir.Path()) {}

    // The named volume's entry past the end makes its directory sound in no order: it is
    // read as it is only in an order given.
    mount::Mounted_Volume& Mount(const std::string& image, bool order_given = false) {
        image::Image_Options options;
        if (order_given)
            options.Order = image::Block_Order::Alternating;
        std::string error;
        EXPECT_TRUE(S.Load(image, options, error)) << error;
        return Shown.emplace(S, image, Undated);
    }
    std::vector<std::string> List(const std::string& path) {
        std::vector<std::string> names;
        EXPECT_EQ(Shown->List(path, names), 0) << path;
        return names;
    }
    // The whole file, read as cat reads it; empty with the error when a read fails.
    std::string Read_All(const std::string& path, int* error = nullptr) {
        uint64_t handle = 0;
        if (const int opened = Shown->Open(path, handle)) {
            if (error)
                *error = opened;
            return {};
        }
        std::string bytes;
        char buffer[4096];
        for (long n; (n = Shown->Read(handle, bytes.size(), sizeof buffer, buffer)) != 0;) {
            if (n < 0) {
                if (error)
                    *error = static_cast<int>(n);
                return {};
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    static std::string Text(const std::vector<uint8_t>& bytes) {
        return {bytes.begin(), bytes.end()};
    }

    static constexpr std::time_t Undated = 1234567890;
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
    std::ostringstream Out, Err;
    cli::Session S{{Out, Err}};
    std::optional<mount::Mounted_Volume> Shown;
};

TEST_F(Mounted, RawHoldsEveryFileAsStoredUnderNamesTheHostTakes) {
    builder::Volume_Builder v = mount_test::Named_Volume();
    ASSERT_TRUE(v.Write_Raw_Image(Dir.File("names.img")));
    Mount("names.img", true);
    EXPECT_EQ(List("/"), (std::vector<std::string>{".", "..", "raw", "dos", "check.txt"}));
    EXPECT_EQ(List("/raw"),
              (std::vector<std::string>{".", "..", "HELLO.TEXT", "A%2FB.TEXT", "HELLO~2.TEXT",
                                        "RUN1.SASU", "PROG.CODE", "CUT.TADA"}));
    // The entry whose blocks leave the volume is told, as get --raw tells it.
    EXPECT_NE(
        Err.str().find("\npsconv: names.img: FAR.DATA: not in raw/: its directory entry puts it at "
                       "blocks 28 to 699, which are not all on the volume; not copied\n"),
        std::string::npos)
        << Err.str();

    // Each file holds what get --raw copies of its entry, with its size and date.
    const struct {
        const char* Shown;
        int Entry;
    } files[] = {{"HELLO.TEXT", 1}, {"A%2FB.TEXT", 2}, {"HELLO~2.TEXT", 3}, {"PROG.CODE", 5}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.Shown);
        const builder::Entry& e = v.Entry_At(f.Entry);
        const std::string stored(
            reinterpret_cast<const char*>(v.Logical_Blocks().data()) + e.First_Block * 512,
            (e.End_Block - e.First_Block - 1) * 512 + e.Last_Block_Bytes);
        EXPECT_EQ(Read_All(std::string("/raw/") + f.Shown), stored);
        mount::Node_Status status;
        ASSERT_EQ(Shown->Status(std::string("/raw/") + f.Shown, status), 0);
        EXPECT_FALSE(status.Directory);
        EXPECT_EQ(status.Size, stored.size());
        EXPECT_EQ(status.Modified, cli::Modification_Time(e.Date).value_or(Undated));
    }
    mount::Node_Status status;
    EXPECT_EQ(Shown->Status("/raw/FAR.DATA", status), -ENOENT);
    EXPECT_EQ(Shown->Status("/raw/hello.text", status), -ENOENT);
    ASSERT_EQ(Shown->Status("/raw", status), 0);
    EXPECT_TRUE(status.Directory);
}

// A bitstream image of an Apple disk mounts as any image: its files as stored, and check.txt
// with what its tracks told.
TEST_F(Mounted, A_Bitstream_Image_Mounts_As_Any_Image) {
    builder::Volume_Builder v = builder::Demo_Volume(280);
    test_support::Write_Host_File(
        Dir.File("disk.woz"),
        encoders::Write_Woz(encoders::Apple_Disk_Bits(v.Raw_Image(builder::Block_Order::Dos_33))));
    Mount("disk.woz");
    const builder::Entry& e = v.Entry_At(2);
    const std::string stored(
        reinterpret_cast<const char*>(v.Logical_Blocks().data()) + e.First_Block * 512,
        (e.End_Block - e.First_Block - 1) * 512 + e.Last_Block_Bytes);
    EXPECT_EQ(Read_All("/raw/SORT.TEXT"), stored);
    EXPECT_NE(Read_All("/check.txt").find("\n    track 34  1 revolution  250.0 kbit/s\n"),
              std::string::npos);
}

TEST_F(Mounted, DosHoldsWhatGetAllWrites) {
    ASSERT_TRUE(mount_test::Named_Volume().Write_Raw_Image(Dir.File("names.img")));
    ASSERT_EQ(
        Psconv({"get-all", "--text", "--order", "alternating", "names.img", "-C", "out"}).Status,
        1);
    Mount("names.img", true);
    Err.str("");
    // get-all writes the first HELLO.TXT alone, and A/B.TXT under no name; the mount tells
    // the second HELLO apart and escapes the slash.
    EXPECT_EQ(List("/dos"), (std::vector<std::string>{".", "..", "HELLO.TXT", "A%2FB.TXT",
                                                      "HELLO~2.TXT", "RUN1.SAS"}));
    for (const char* name : {"HELLO.TXT", "RUN1.SAS"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Read_All(std::string("/dos/") + name),
                  Text(Read_Host_File(Dir.File(std::string("out/") + name))));
    }
    ASSERT_EQ(
        Psconv({"get", "--order", "alternating", "names.img", "A/B.TEXT", "-o", "ab.txt"}).Status,
        0);
    EXPECT_EQ(Read_All("/dos/A%2FB.TXT"), Text(Read_Host_File(Dir.File("ab.txt"))));
    EXPECT_EQ(Read_All("/dos/HELLO~2.TXT"), "the second hello\r\n");
    // The file that does not convert is not there, and says why.
    EXPECT_EQ(Err.str(),
              "psconv: names.img: CUT.TADA: not in dos/: the file is shorter than its record "
              "layout needs; the converted file removed\n");
}

TEST_F(Mounted, ABlockThatDoesNotReadFailsTheReadThatMeetsIt) {
    test_support::Write_Host_File(Dir.File("damaged.imd"), mount_test::Damaged_Demo());
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    ASSERT_EQ(Psconv({"get", "--raw", "demo.img", "SORT.TEXT", "-o", "sort.raw"}).Status, 0);
    const std::string sound = Text(Read_Host_File(Dir.File("sort.raw")));
    ASSERT_EQ(sound.size(), 2048u);
    Mount("damaged.imd");
    uint64_t handle = 0;
    ASSERT_EQ(Shown->Open("/raw/SORT.TEXT", handle), 0);
    char buffer[2048];
    // Block 10 reads; a read from it stops short before block 11.
    EXPECT_EQ(Shown->Read(handle, 0, 2048, buffer), 512);
    EXPECT_EQ(std::string(buffer, 512), sound.substr(0, 512));
    EXPECT_EQ(Shown->Read(handle, 600, 100, buffer), -EIO);
    EXPECT_EQ(Shown->Read(handle, 1024, 100, buffer), -EIO);
    EXPECT_EQ(Shown->Read(handle, 1536, 2048, buffer), 512);
    EXPECT_EQ(std::string(buffer, 512), sound.substr(1536));
    EXPECT_EQ(Shown->Read(handle, 600, 100, buffer), -EIO);
    // Each block is told once.
    EXPECT_EQ(Err.str(),
              "psconv: damaged.imd: SORT.TEXT: block 11 did not read\n"
              "psconv: damaged.imd: SORT.TEXT: block 12 did not read\n");

    // Which bytes of its conversion the blocks would have given cannot be told: none read.
    Err.str("");
    int error = 0;
    EXPECT_EQ(Read_All("/dos/SORT.TXT", &error), "");
    EXPECT_EQ(error, -EIO);
    EXPECT_EQ(Err.str(), "");  // told already
    EXPECT_FALSE(Read_All("/dos/HELLO.TXT").empty());
}

TEST_F(Mounted, CheckTxtIsWhatCheckSays) {
    test_support::Write_Host_File(Dir.File("damaged.imd"), mount_test::Damaged_Demo());
    const auto check = Psconv({"check", "--map", "damaged.imd"});
    Mount("damaged.imd");
    EXPECT_EQ(Read_All("/check.txt"), check.Out);
    EXPECT_EQ(check.Out.rfind("damaged.imd: volume DEMO, dated 1984-12-13, 10 files", 0), 0u);
    mount::Node_Status status;
    ASSERT_EQ(Shown->Status("/check.txt", status), 0);
    EXPECT_EQ(status.Size, check.Out.size());
    EXPECT_EQ(status.Modified, Undated);
}

// What is refused is refused before anything is mounted, with exit status 2.
TEST(Mount_Command, RefusesBeforeMounting) {
    test_support::Temp_Dir dir;
    test_support::Current_Directory_Guard cwd(dir.Path());
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(dir.File("demo.img")));
    test_support::Write_Host_File(dir.File("short.img"), std::vector<uint8_t>(1000, 0));
    std::filesystem::create_directory(dir.File("full"));
    test_support::Write_Host_File(dir.File("full/x"), {});
    std::filesystem::create_directory(dir.File("empty"));
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"short.img", "empty"}, "psconv: short.img: not an image format"},
        {{"demo.img", "full"},
         "psconv: full: not usable as a mount point: not empty (a mount point must be an empty "
         "directory)\n"},
        {{"demo.img", "demo.img"},
         "psconv: demo.img: not usable as a mount point: not a directory\n"},
        {{"demo.img", "missing"},
         "psconv: missing: not usable as a mount point: No such file or directory\n"},
        {{"demo.img"}, "psconv: mount: give one image and one mount point\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Err);
        std::vector<std::string> args = {"psconv", "mount"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        std::ostringstream out, err;
        EXPECT_EQ(cli::Run_Command(static_cast<int>(argv.size()), argv.data(),
                                   {out, err, false, nullptr, 0, false, mount::Run_Mount}),
                  2);
        EXPECT_EQ(err.str().substr(0, c.Err.size()), c.Err);
    }
    // A psconv without the mount front end says so.
    const auto r = Psconv({"mount", "demo.img", "empty"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err,
              "psconv: mount: this psconv was built without the mount command (it needs "
              "libfuse3)\n");
}

}  // namespace
