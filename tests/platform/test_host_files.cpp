// The host file operations that only the scripted commands use, real and failing.
#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
