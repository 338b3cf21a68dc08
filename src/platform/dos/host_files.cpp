#include "platform/dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace platform {

int Posix_Host_Files::Create_New(const std::string& path, unsigned mode, int& fd) {
    const int result =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (result < 0)
        return errno;
    fd = result;
    return 0;
}

int Posix_Host_Files::Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) {
    written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, count - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int Posix_Host_Files::Close(int fd) {
    return ::close(fd) == 0 ? 0 : errno;
}

int Posix_Host_Files::Rename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int Posix_Host_Files::Rename_New(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                            : errno;
}

namespace {

Host_Files::Kind Kind_Of(mode_t mode) {
    using Kind = Host_Files::Kind;
    if (S_ISDIR(mode))
        return Kind::Directory;
    if (S_ISLNK(mode))
        return Kind::Link;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    return Kind::File;
}

void Fill(const struct stat& info, Host_Files::File_Status& status) {
    status.Type = Kind_Of(info.st_mode);
    status.Owner_Writable = (info.st_mode & S_IWUSR) != 0;
    status.Size = static_cast<uint64_t>(info.st_size);
    status.Modified = info.st_mtime;
    status.Device = info.st_dev;
    status.Inode = info.st_ino;
    status.Modified_Ns = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    status.Changed_Ns = int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
}

}  // namespace

int Posix_Host_Files::Status(const std::string& path, File_Status& status) {
    struct stat info {};
    status = File_Status{};
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    Fill(info, status);
    return 0;
}

int Posix_Host_Files::Entry_Status(const std::string& path, File_Status& status) {
    struct stat info {};
    status = File_Status{};
    if (::lstat(path.c_str(), &info) != 0)
        return errno;
    Fill(info, status);
    return 0;
}

int Posix_Host_Files::Set_Writable(const std::string& path, bool writable) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode))
        return ELOOP;
    mode_t mode = info.st_mode & 07777;
    if (writable) {
        mode |= S_IWUSR;
    } else {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    }
    // Not through a link that took the entry's place since the look above either.
    if (::fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    if (errno != EOPNOTSUPP)
        return errno;
    // The C library needs /proc for that; without it, only the look above guards.
    if (::lstat(path.c_str(), &info) != 0)
        return errno;
    if (S_ISLNK(info.st_mode))
        return ELOOP;
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

int Posix_Host_Files::Remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int Posix_Host_Files::Set_Modified(int fd, std::time_t modified) {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = modified;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

int Posix_Host_Files::Make_Directory(const std::string& path) {
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

// Read into a buffer of its own, not through opendir's allocation of one each time (which,
// over thousands of directories, scatters the heap), and the strings of names filled again
// where they are, so that a directory read again costs no allocation for the names it held.
int Posix_Host_Files::List(const std::string& directory, std::vector<std::string>& names) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        names.clear();
        return errno;
    }
    alignas(dirent64) char buffer[16384];
    std::size_t count = 0;
    int error = 0;
    while (true) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (count < names.size())
                names[count].assign(name);
            else
                names.emplace_back(name);
            ++count;
        }
    }
    ::close(fd);
    names.resize(count);
    return error;
}

int Posix_Host_Files::Read_File(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    // Only a plain file is opened: a device may act on an open, a FIFO may hold it (and the
    // open does not block, for what takes the file's place after the look).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = ::fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : EINVAL);
    // Read straight into the string, sized once: images are read whole this way.
    bytes.resize(error == 0 ? std::min(static_cast<std::size_t>(info.st_size), limit) : 0);
    std::size_t have = 0;
    while (error == 0 && have < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    ::close(fd);
    return error;
}

int Posix_Host_Files::Current_Directory(std::string& path) {
    if (!Current_.empty()) {
        path = Current_;
        return 0;
    }
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return errno;
    path = buffer;
    return 0;
}

}  // namespace platform
