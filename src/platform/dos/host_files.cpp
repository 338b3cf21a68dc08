#include "platform/dos/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace platform {

Posix_Host_Files::~Posix_Host_Files() {
    Release(Current_);
    Release(Base_);
}

void Posix_Host_Files::Release(Held& held) {
    if (held.Fd >= 0)
        ::close(held.Fd);
    held = Held{};
}

// A directory that cannot be opened for reading (one the process may search but not
// list) is still held for the *at calls; listing it fails then as it would by its path.
int Posix_Host_Files::Open_Held(Held& held, const std::string& absolute_path) {
    // Through a held directory it lies in, where the names are the run's own and a link is
    // refused; a held directory given again is the one held, not what its path names now.
    const Place from = At(absolute_path);
    const int nofollow = from.Fd != AT_FDCWD && from.Itself == nullptr ? O_NOFOLLOW : 0;
    int fd = ::openat(from.Fd, from.Rest, O_RDONLY | O_DIRECTORY | O_CLOEXEC | nofollow);
    bool readable = fd >= 0;
    if (fd < 0 && errno == EACCES)
        fd = ::openat(from.Fd, from.Rest, O_PATH | O_DIRECTORY | O_CLOEXEC | nofollow);
    const int error = fd < 0 ? errno : 0;
    Held opened;
    opened.Path = absolute_path;
    opened.Fd = fd;
    opened.Readable = readable;
    Release(held);
    held = std::move(opened);
    return error;
}

int Posix_Host_Files::Set_Current_Directory(const std::string& absolute_path) {
    if (absolute_path.empty()) {
        Release(Current_);
        return 0;
    }
    return Open_Held(Current_, absolute_path);
}

int Posix_Host_Files::Hold_Directory(const std::string& absolute_path) {
    // Not through the one held before, which it replaces.
    Release(Base_);
    return Open_Held(Base_, absolute_path);
}

Posix_Host_Files::Place Posix_Host_Files::At(const std::string& path) const {
    for (const Held* held : {&Current_, &Base_}) {
        if (held->Fd < 0 || !path.starts_with(held->Path))
            continue;
        const std::size_t length = held->Path == "/" ? 0 : held->Path.size();
        if (path.size() == held->Path.size())
            return {held->Fd, ".", held};
        if (path[length] != '/')
            continue;
        const char* rest = path.c_str() + length + 1;
        return {held->Fd, *rest != 0 ? rest : ".", nullptr};
    }
    return {AT_FDCWD, path.c_str(), nullptr};
}

int Posix_Host_Files::Create_New(const std::string& path, unsigned mode, int& fd) {
    const Place at = At(path);
    const int result =
        ::openat(at.Fd, at.Rest, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
    const Place a = At(from), b = At(to);
    return ::renameat(a.Fd, a.Rest, b.Fd, b.Rest) == 0 ? 0 : errno;
}

int Posix_Host_Files::Rename_New(const std::string& from, const std::string& to) {
    const Place a = At(from), b = At(to);
    return ::renameat2(a.Fd, a.Rest, b.Fd, b.Rest, RENAME_NOREPLACE) == 0 ? 0 : errno;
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
    if (S_ISCHR(mode))
        return Kind::Device;
    if (S_ISBLK(mode))
        return Kind::Block_Device;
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
    const Place at = At(path);
    if (::fstatat(at.Fd, at.Rest, &info, 0) != 0)
        return errno;
    Fill(info, status);
    return 0;
}

int Posix_Host_Files::Entry_Status(const std::string& path, File_Status& status) {
    struct stat info {};
    status = File_Status{};
    const Place at = At(path);
    if (::fstatat(at.Fd, at.Rest, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    Fill(info, status);
    return 0;
}

int Posix_Host_Files::Set_Writable(const std::string& path, bool writable) {
    struct stat info {};
    const Place at = At(path);
    if (::fstatat(at.Fd, at.Rest, &info, AT_SYMLINK_NOFOLLOW) != 0)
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
    if (::fchmodat(at.Fd, at.Rest, mode, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    if (errno != EOPNOTSUPP)
        return errno;
    // The C library needs /proc for that; without it, only the look above guards.
    if (::fstatat(at.Fd, at.Rest, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(info.st_mode))
        return ELOOP;
    return ::fchmodat(at.Fd, at.Rest, mode, 0) == 0 ? 0 : errno;
}

int Posix_Host_Files::Remove(const std::string& path) {
    const Place at = At(path);
    return ::unlinkat(at.Fd, at.Rest, 0) == 0 ? 0 : errno;
}

int Posix_Host_Files::Set_Modified(int fd, std::time_t modified) {
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = modified;
    return ::futimens(fd, times) == 0 ? 0 : errno;
}

int Posix_Host_Files::Make_Directory(const std::string& path) {
    const Place at = At(path);
    return ::mkdirat(at.Fd, at.Rest, 0777) == 0 ? 0 : errno;
}

// Read into a buffer of its own, not through opendir's allocation of one each time (which,
// over thousands of directories, scatters the heap), and the strings of names filled again
// where they are, so that a directory read again costs no allocation for the names it held.
// A held directory is read again through its own descriptor, from its start.
int Posix_Host_Files::List(const std::string& directory, std::vector<std::string>& names) {
    const Place at = At(directory);
    const bool held =
        at.Itself != nullptr && at.Itself->Readable && ::lseek(at.Fd, 0, SEEK_SET) == 0;
    const int fd =
        held ? at.Fd : ::openat(at.Fd, at.Rest, O_RDONLY | O_NONBLOCK | O_DIRECTORY | O_CLOEXEC);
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
    if (!held)
        ::close(fd);
    names.resize(count);
    return error;
}

int Posix_Host_Files::Read_File(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    // Only a plain file is opened: a device may act on an open, a FIFO may hold it (and the
    // open does not block, for what takes the file's place after the look).
    struct stat info {};
    const Place at = At(path);
    if (::fstatat(at.Fd, at.Rest, &info, 0) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    const int fd = ::openat(at.Fd, at.Rest, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (!Current_.Path.empty()) {
        path = Current_.Path;
        return 0;
    }
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return errno;
    path = buffer;
    return 0;
}

namespace {

bool Is_Stream(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode);
}

bool Same_File(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A socket in the file system is written as a stream once connected to.
int Connect(const std::string& path, int& fd, bool& own) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return ENAMETOOLONG;
    path.copy(address.sun_path, path.size());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return errno;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(socket);
        return error;
    }
    fd = socket;
    own = true;
    return 0;
}

}  // namespace

int Posix_Host_Files::Open_Stream(const std::string& path, int& fd, bool& own) {
    struct stat info {};
    const Place at = At(path);
    if (::fstatat(at.Fd, at.Rest, &info, 0) != 0)
        return EINVAL;
    // Written where it stands, not opened again: a file there would be written from its
    // start, a socket cannot be opened at all.
    for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat held {};
        if (::fstat(standard, &held) == 0 && Same_File(held, info)) {
            fd = standard;
            own = false;
            return 0;
        }
    }
    if (!Is_Stream(info.st_mode))
        return EINVAL;
    if (S_ISSOCK(info.st_mode))
        return Connect(path, fd, own);
    // A FIFO waits here for its reader, as any writer of one does.
    const int opened = ::openat(at.Fd, at.Rest, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return errno;
    // What took the name between the look and the open is not written either.
    if (::fstat(opened, &info) != 0 || !Is_Stream(info.st_mode)) {
        ::close(opened);
        return EINVAL;
    }
    fd = opened;
    own = true;
    return 0;
}

bool Posix_Host_Files::Process_Ended(long id) {
    return id > 0 && id <= INT_MAX && ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

}  // namespace platform
