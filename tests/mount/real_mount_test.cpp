// psconv mount as a user runs it, over a real FUSE mount: what ls, stat and read see, and
// the ways the mount ends. Skipped where FUSE cannot be used (no /dev/fuse, a container
// without the right to mount).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/dates.h"
#include "mount_support.h"
#include "support/test_run.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Psconv;
using test_support::Read_Host_File;

const std::string Binary = PSCONV_BINARY;

// fusermount3 -u (-z: even when busy) DIR; whether it worked.
bool Unmount_Point(const std::string& dir, bool lazy = false) {
    return std::system(("fusermount3 -u " + std::string(lazy ? "-z " : "") + dir).c_str()) == 0;
}

// Whether the kernel has a mount on dir, working or not (a mount whose program has gone
// fails stat, but is still there).
bool Is_Mounted(const std::string& dir) {
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (point == dir)
            return true;
    }
    return false;
}

std::string Slurp(const std::string& path) {
    const auto bytes = Read_Host_File(path);
    return {bytes.begin(), bytes.end()};
}

// Empty when psconv can mount here; otherwise why not, as psconv says it. Found once, by
// mounting the demo volume.
const std::string& Fuse_Unusable() {
    static const std::string why = [] {
        if (::access("/dev/fuse", F_OK) != 0)
            return std::string("no /dev/fuse here");
        test_support::Temp_Dir dir;
        const std::string image = dir.File("demo.img");
        builder::Demo_Volume().Write_Raw_Image(image);
        fs::create_directory(dir.File("m"));
        // Standard error to a file: the mount in the background keeps it open.
        std::string out;
        const int status = cli_test::Shell(
            Binary + " mount " + image + " " + dir.File("m") + " 2>" + dir.File("err"), out);
        if (status == 0 && Is_Mounted(dir.File("m")))
            return Unmount_Point(dir.File("m")) ? std::string() : "fusermount3 -u fails here";
        return "psconv mount cannot mount here: " + Slurp(dir.File("err"));
    }();
    return why;
}

class Real_Mount : public ::testing::Test {
  protected:
    Real_Mount() : Cwd(Dir.Path()), Point(Dir.File("m")) { fs::create_directory(Point); }
    void SetUp() override {
        if (!Fuse_Unusable().empty())
            GTEST_SKIP() << Fuse_Unusable();
    }
    ~Real_Mount() override {
        if (Is_Mounted(Point))
            Unmount_Point(Point, true);
    }
    // psconv mount IMAGE m in the background, its standard error kept in err.txt.
    void Mount(const std::string& image, const std::string& options = "") {
        std::string out;
        ASSERT_EQ(cli_test::Shell(Binary + " mount " + options + " " + image + " m 2>err.txt", out),
                  0)
            << Slurp(Dir.File("err.txt"));
        ASSERT_TRUE(Is_Mounted(Point));
    }
    void Unmount() {
        ASSERT_TRUE(Unmount_Point(Point));
        EXPECT_FALSE(Is_Mounted(Point));
    }
    // Every file of raw/ against what get-all --raw copies into dir, bytes, size and date.
    void Expect_Raw_As_Get_All(const std::string& dir) {
        std::vector<std::string> shown, copied;
        for (const auto& e : fs::directory_iterator(Point + "/raw"))
            shown.push_back(e.path().filename());
        for (const auto& e : fs::directory_iterator(dir))
            copied.push_back(e.path().filename());
        std::sort(shown.begin(), shown.end());
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(shown, copied);
        for (const std::string& name : copied) {
            SCOPED_TRACE(name);
            const std::string path = Point + "/raw/" + name;
            EXPECT_EQ(Slurp(path), Slurp(dir + "/" + name));
            struct stat mounted {
            }, written{};
            ASSERT_EQ(::stat(path.c_str(), &mounted), 0);
            ASSERT_EQ(::stat((dir + "/" + name).c_str(), &written), 0);
            EXPECT_EQ(mounted.st_size, written.st_size);
            EXPECT_EQ(mounted.st_mtime, written.st_mtime);
            EXPECT_EQ(mounted.st_mode, S_IFREG | 0444);
        }
    }

    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
    const std::string Point;
};

TEST_F(Real_Mount, ABuiltVolumeAsGetAllGivesIt) {
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    ASSERT_EQ(Psconv({"get-all", "--raw", "demo.img", "-C", "raw"}).Status, 0);
    ASSERT_EQ(Psconv({"get-all", "--text", "demo.img", "-C", "dos"}).Status, 0);
    Mount("demo.img");
    Expect_Raw_As_Get_All(Dir.File("raw"));
    for (const auto& e : fs::directory_iterator(Dir.File("dos"))) {
        SCOPED_TRACE(e.path());
        EXPECT_EQ(Slurp(Point + "/dos/" + e.path().filename().string()), Slurp(e.path()));
    }
    EXPECT_EQ(Slurp(Point + "/check.txt"), Psconv({"check", "--map", "demo.img"}).Out);

    // Read-only, whatever the modes would allow root.
    struct stat status {};
    ASSERT_EQ(::stat((Point + "/raw").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode, S_IFDIR | 0555);
    for (const std::string& path : {Point + "/raw/HELLO.TEXT", Point + "/raw/NEW.TEXT"}) {
        errno = 0;
        EXPECT_EQ(::open(path.c_str(), O_WRONLY | O_CREAT, 0644), -1);
        EXPECT_EQ(errno, EROFS) << path;
    }
    EXPECT_NE(::chmod((Point + "/raw/HELLO.TEXT").c_str(), 0644), 0);
    EXPECT_NE(::unlink((Point + "/raw/HELLO.TEXT").c_str()), 0);
    Unmount();
    EXPECT_TRUE(fs::is_empty(Point));
}

TEST_F(Real_Mount, ARealVolumeAsGetAllGivesIt) {
    if (const std::string missing = test_support::Missing_Real_Volume("vm-system.vol.gz");
        !missing.empty())
        GTEST_SKIP() << missing;
    test_support::Write_Host_File(Dir.File("system.vol"),
                                  test_support::Real_Volume("vm-system.vol.gz"));
    ASSERT_EQ(Psconv({"get-all", "--raw", "system.vol", "-C", "raw"}).Status, 0);
    Mount("system.vol");
    Expect_Raw_As_Get_All(Dir.File("raw"));
    EXPECT_EQ(Slurp(Point + "/check.txt")
                  .rfind("system.vol: volume SYSTEM, dated 2011-05-18, 8 files", 0),
              0u);
    Unmount();
}

TEST_F(Real_Mount, NamesTheHostCannotTakeAreEscaped) {
    builder::Volume_Builder v = mount_test::Named_Volume();
    v.Entry_At(7).End_Block = v.Entry_At(7).First_Block + 1;  // a sound directory
    ASSERT_TRUE(v.Write_Raw_Image(Dir.File("names.img")));
    ASSERT_EQ(Psconv({"get", "--raw", "names.img", "A/B.TEXT", "-o", "ab.raw"}).Status, 0);
    Mount("names.img");
    EXPECT_EQ(Slurp(Point + "/raw/A%2FB.TEXT"), Slurp(Dir.File("ab.raw")));
    EXPECT_TRUE(fs::exists(Point + "/raw/HELLO~2.TEXT"));
    Unmount();
}

TEST_F(Real_Mount, AnUnreadableBlockFailsOnlyItsRange) {
    test_support::Write_Host_File(Dir.File("damaged.imd"), mount_test::Damaged_Demo());
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    ASSERT_EQ(Psconv({"get", "--raw", "demo.img", "SORT.TEXT", "-o", "sort.raw"}).Status, 0);
    const std::string sound = Slurp(Dir.File("sort.raw"));
    Mount("damaged.imd");
    const int fd = ::open((Point + "/raw/SORT.TEXT").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[4096];
    EXPECT_EQ(::pread(fd, buffer, sizeof buffer, 0), 512);
    EXPECT_EQ(std::string(buffer, 512), sound.substr(0, 512));
    for (off_t bad : {512, 1000, 1024}) {
        errno = 0;
        EXPECT_EQ(::pread(fd, buffer, 100, bad), -1) << bad;
        EXPECT_EQ(errno, EIO) << bad;
    }
    EXPECT_EQ(::pread(fd, buffer, sizeof buffer, 1536), 512);
    EXPECT_EQ(std::string(buffer, 512), sound.substr(1536));
    ::close(fd);
    // Another file of the volume reads whole.
    EXPECT_EQ(Slurp(Point + "/raw/HELLO.TEXT").size(), 2048u);
    errno = 0;
    EXPECT_LT(::open((Point + "/dos/SORT.TXT").c_str(), O_RDONLY), 0);
    EXPECT_EQ(errno, EIO);
    Unmount();
    EXPECT_EQ(Slurp(Dir.File("err.txt")),
              "psconv: damaged.imd: SORT.TEXT: block 11 did not read\n"
              "psconv: damaged.imd: SORT.TEXT: block 12 did not read\n");
}

// In the foreground, fusermount3 -u ends the command with 0, a signal with 128 + its
// number; either way the volume is unmounted and the conversions' directory gone.
TEST_F(Real_Mount, TheForegroundMountEndsCleanly) {
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(Dir.File("demo.img")));
    fs::create_directory(Dir.File("tmp"));
    for (const int ending : {0, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(ending);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int number : {SIGINT, SIGTERM, SIGHUP})
                ::signal(number, SIG_DFL);
            ::setenv("TMPDIR", Dir.File("tmp").c_str(), 1);
            ::execl(Binary.c_str(), "psconv", "mount", "-f", "demo.img", "m", nullptr);
            ::_exit(127);
        }
        for (int tries = 0; tries < 500 && !Is_Mounted(Point); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(Is_Mounted(Point));
        EXPECT_EQ(Slurp(Point + "/dos/HELLO.TXT").substr(0, 14), "PROGRAM HELLO;");
        EXPECT_FALSE(fs::is_empty(Dir.File("tmp")));
        if (ending == 0)
            ASSERT_TRUE(Unmount_Point(Point));
        else
            ::kill(child, ending);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), ending == 0 ? 0 : 128 + ending);
        EXPECT_FALSE(Is_Mounted(Point));
        EXPECT_TRUE(fs::is_empty(Dir.File("tmp")));
    }
}

}  // namespace
