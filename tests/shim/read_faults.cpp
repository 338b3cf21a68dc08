// Preloaded into the real program (LD_PRELOAD), this makes the host's reads of a byte range
// of one file fail as a bad sector does, so that the tests meet one on the real host:
//   PSCONV_FAULT_FILE    the file (any descriptor open on it: the same device and inode)
//   PSCONV_FAULT_FROM    the first byte of the bad range
//   PSCONV_FAULT_BYTES   its length (512 unless told)
//   PSCONV_FAULT_TIMES   how many reads of it fail before it reads (always, unless told)
// As the kernel does, a read that begins before the range stops short of it and gives the
// bytes before; a read that begins inside it fails with EIO, and counts as one failure.
// PSCONV_FAULT_LOG, when set, names a file that each failure appends a line to.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/doubles/bad_range.h"

namespace {

struct Fault {
    bool Armed = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    platform::Bad_Range Range;
    const char* Log = nullptr;
};

Fault& The_Fault() {
    static Fault fault = [] {
        Fault f;
        const char* file = std::getenv("PSCONV_FAULT_FILE");
        const char* from = std::getenv("PSCONV_FAULT_FROM");
        struct stat info {};
        if (file == nullptr || from == nullptr || ::stat(file, &info) != 0)
            return f;
        const char* bytes = std::getenv("PSCONV_FAULT_BYTES");
        const char* times = std::getenv("PSCONV_FAULT_TIMES");
        f.Armed = true;
        f.Device = info.st_dev;
        f.Inode = info.st_ino;
        f.Range.From = std::atoll(from);
        f.Range.To = f.Range.From + (bytes != nullptr ? std::atoll(bytes) : 512);
        f.Range.Times = times != nullptr ? std::atol(times) : -1;
        f.Log = std::getenv("PSCONV_FAULT_LOG");
        return f;
    }();
    return fault;
}

void Log_Failure(const char* log, off_t offset) {
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "EIO at %lld\n", static_cast<long long>(offset));
    if (n > 0) [[maybe_unused]]
        const ssize_t written = ::write(fd, line, static_cast<size_t>(n));
    ::close(fd);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// How many of length bytes from offset of fd may be read (all unless fd is open on the file),
// or -1 with errno EIO when the read fails.
long long Allowed(int fd, off_t offset, size_t length) {
    Fault& f = The_Fault();
    if (!f.Armed || f.Range.Times == 0)
        return static_cast<long long>(length);
    const int saved = errno;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_dev == f.Device && info.st_ino == f.Inode;
    errno = saved;
    if (!ours)
        return static_cast<long long>(length);
    const long long allowed = f.Range.Allowed(offset, length);
    if (allowed < 0) {
        if (f.Log != nullptr)
            Log_Failure(f.Log, offset);
        errno = f.Range.Error;
    }
    return allowed;
}

using Pread = ssize_t (*)(int, void*, size_t, off_t);
using Preadv = ssize_t (*)(int, const iovec*, int, off_t);
using Read = ssize_t (*)(int, void*, size_t);

ssize_t Faulty_Pread(Pread next, int fd, void* buffer, size_t length, off_t offset) {
    const long long allowed = Allowed(fd, offset, length);
    if (allowed < 0)
        return -1;
    return next(fd, buffer, static_cast<size_t>(allowed), offset);
}

ssize_t Faulty_Preadv(Preadv next, int fd, const iovec* pieces, int count, off_t offset) {
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += pieces[i].iov_len;
    const long long allowed = Allowed(fd, offset, total);
    if (allowed < 0)
        return -1;
    if (static_cast<size_t>(allowed) == total)
        return next(fd, pieces, count, offset);
    if (count > IOV_MAX)
        return next(fd, pieces, count, offset);  // the host refuses it
    iovec cut[IOV_MAX];
    const int used = platform::Bad_Range::Cut(pieces, count, static_cast<size_t>(allowed), cut);
    return next(fd, cut, used, offset);
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buffer, size_t length, off_t offset) {
    static const Pread next = Next<Pread>("pread");
    return Faulty_Pread(next, fd, buffer, length, offset);
}
ssize_t pread64(int fd, void* buffer, size_t length, off_t offset) {
    static const Pread next = Next<Pread>("pread64");
    return Faulty_Pread(next, fd, buffer, length, offset);
}
ssize_t preadv(int fd, const iovec* pieces, int count, off_t offset) {
    static const Preadv next = Next<Preadv>("preadv");
    return Faulty_Preadv(next, fd, pieces, count, offset);
}
ssize_t preadv64(int fd, const iovec* pieces, int count, off_t offset) {
    static const Preadv next = Next<Preadv>("preadv64");
    return Faulty_Preadv(next, fd, pieces, count, offset);
}
ssize_t read(int fd, void* buffer, size_t length) {
    static const Read next = Next<Read>("read");
    const int saved = errno;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    errno = saved;
    if (at < 0)
        return next(fd, buffer, length);
    const long long allowed = Allowed(fd, at, length);
    if (allowed < 0)
        return -1;
    return next(fd, buffer, static_cast<size_t>(allowed));
}

}  // extern "C"
