// The host file operations that only the scripted commands use, real and failing.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/doubles/faulty_host_files.h"
#include "support/test_run.h"

namespace {

TEST(Host_Files, Set_Modified_Sets_The_Modification_Time_Only) {
    test_support::Temp_Dir dir;
    const std::string path = dir.File("f");
    test_support::Write_Host_File(path, {1, 2, 3});
    platform::Faulty_Host_Files files;
    constexpr std::time_t When = 471744000;  // 13 December 1984, midnight UTC
    ASSERT_EQ(files.Set_Modified(path, When), 0);
    platform::Host_Files::File_Status status;
    ASSERT_EQ(files.Status(path, status), 0);
    EXPECT_EQ(status.Modified, When);
    EXPECT_EQ(status.Size, 3u);

    EXPECT_EQ(files.Set_Modified(dir.File("missing"), When), ENOENT);
    files.Fail_Set_Modified(EPERM);
    EXPECT_EQ(files.Set_Modified(path, When + 86400), EPERM);
    ASSERT_EQ(files.Status(path, status), 0);
    EXPECT_EQ(status.Modified, When);
}

}  // namespace
