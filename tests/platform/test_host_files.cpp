// The host file operations that only the scripted commands use, real and failing.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/doubles/faulty_host_files.h"
#include "support/test_run.h"

namespace {

TEST(Host_Files, Set_Modified_Sets_The_Modification_Time_Only) {
    test_support::Temp_Dir dir;
    const std::string path = dir.File("f");
    platform::Faulty_Host_Files files;
    int fd = -1;
    ASSERT_EQ(files.Create_New(path, 0666, fd), 0);
    const uint8_t bytes[] = {1, 2, 3};
    std::size_t written = 0;
    ASSERT_EQ(files.Write(fd, bytes, sizeof bytes, written), 0);
    constexpr std::time_t When = 471744000;  // 13 December 1984, midnight UTC
    ASSERT_EQ(files.Set_Modified(fd, When), 0);
    platform::Host_Files::File_Status status;
    ASSERT_EQ(files.Status(path, status), 0);
    EXPECT_EQ(status.Modified, When);
    EXPECT_EQ(status.Size, 3u);

    files.Fail_Set_Modified(EPERM);
    EXPECT_EQ(files.Set_Modified(fd, When + 86400), EPERM);
    files.Clear_Faults();
    ASSERT_EQ(files.Close(fd), 0);
    EXPECT_EQ(files.Set_Modified(fd, When + 86400), EBADF);
    ASSERT_EQ(files.Status(path, status), 0);
    EXPECT_EQ(status.Modified, When);
}

// A rename without replacing takes a free name, and leaves every entry that has one as it
// was: a file, a directory, a link that points nowhere.
TEST(Host_Files, Rename_New_Never_Replaces) {
    test_support::Temp_Dir dir;
    const std::string from = dir.File("from");
    test_support::Write_Host_File(from, {1});
    test_support::Write_Host_File(dir.File("file"), {2, 2});
    std::filesystem::create_directory(dir.File("dir"));
    std::filesystem::create_symlink(dir.File("nowhere"), dir.File("link"));
    platform::Faulty_Host_Files files;
    for (const char* taken : {"file", "dir", "link"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(files.Rename_New(from, dir.File(taken)), EEXIST);
        EXPECT_TRUE(test_support::Host_File_Exists(from));
    }
    EXPECT_EQ(test_support::Read_Host_File(dir.File("file")), (std::vector<uint8_t>{2, 2}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
    EXPECT_EQ(files.Rename_New(from, dir.File("free")), 0);
    EXPECT_EQ(test_support::Read_Host_File(dir.File("free")), std::vector<uint8_t>{1});
    EXPECT_FALSE(test_support::Host_File_Exists(from));

    // Refused as a file system that cannot do it refuses, and as a failing one fails.
    files.Refuse_Rename_New(EINVAL);
    EXPECT_EQ(files.Rename_New(dir.File("free"), from), EINVAL);
    files.Clear_Faults();
    files.Fail_Rename(EIO, 1);
    EXPECT_EQ(files.Rename_New(dir.File("free"), dir.File("file")), EEXIST);
    EXPECT_EQ(files.Rename_New(dir.File("free"), from), 0) << "a refusal used up no success";
    EXPECT_EQ(files.Rename_New(from, dir.File("free")), EIO);
    EXPECT_TRUE(test_support::Host_File_Exists(from));
}

}  // namespace
