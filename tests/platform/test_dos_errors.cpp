#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos/dos_files.h"

namespace {

TEST(DOS_Error_From_Host, Table) {
    struct Case {
        int Host;
        uint16_t DOS;
    };
    const Case cases[] = {
        {0, 0},      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},
        {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},  {EPERM, 5},        {EROFS, 5},
        {EISDIR, 5}, {EEXIST, 5}, {ENOSPC, 5},  {EDQUOT, 5},       {EBADF, 6},
        {EFAULT, 9}, {EIO, 31},   {EINVAL, 31}, {ENOMEM, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DOS_Error_From_Host(c.Host), c.DOS) << c.Host;
    }
}

}  // namespace
