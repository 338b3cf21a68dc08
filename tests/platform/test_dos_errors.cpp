#include <gtest/gtest.h>

#include <cerrno>

#include "platform/dos_files.h"

namespace {

TEST(Dos_Error_From_Host, Table) {
    struct Case {
        int Host;
        uint16_t Dos;
    };
    const Case cases[] = {
        {0, 0},      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},
        {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},  {EPERM, 5},        {EROFS, 5},
        {EISDIR, 5}, {EEXIST, 5}, {ENOSPC, 5},  {EDQUOT, 5},       {EBADF, 6},
        {EFAULT, 9}, {EIO, 31},   {EINVAL, 31}, {ENOMEM, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Dos_Error_From_Host(c.Host), c.Dos) << c.Host;
    }
}

}  // namespace
