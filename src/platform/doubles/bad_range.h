#pragma once

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace platform {

// A range of a file's bytes that reads as a bad sector does on the real host: a read that
// begins before it stops short of it and gives the bytes before (as the kernel's does); a
// read that begins in it fails, a given number of times, and then the range reads. Shared by
// the test double of the host's reads and the preloaded library that fails the real ones.
struct Bad_Range {
    int64_t From = 0;
    int64_t To = 0;  // the byte after the range
    long Times = 0;  // failures left: < 0 for ever, 0 for none
    int Error = EIO;
    long Failures = 0;  // reads that failed so far

    // How many of length bytes from offset the read may give: all of them, those before the
    // range, or -1 when it begins inside it and fails (a failure counted).
    long long Allowed(int64_t offset, std::size_t length) {
        const int64_t end = offset + static_cast<int64_t>(length);
        if (Times == 0 || length == 0 || end <= From || offset >= To)
            return static_cast<long long>(length);
        if (offset < From)
            return From - offset;
        if (Times > 0)
            --Times;
        ++Failures;
        return -1;
    }

    // A vectored read's count pieces cut to their first allowed bytes, into cut (room for
    // count); how many of them the cut read uses.
    static int Cut(const iovec* pieces, int count, std::size_t allowed, iovec* cut) {
        int used = 0;
        for (; used < count && allowed > 0; ++used) {
            cut[used] = pieces[used];
            cut[used].iov_len = std::min(cut[used].iov_len, allowed);
            allowed -= cut[used].iov_len;
        }
        return used;
    }
};

}  // namespace platform
