#include "mount/mount_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

namespace mount {

namespace {

constexpr const char* Fuse_Device = "/dev/fuse";

std::string Host_Words(int error) {
    return std::generic_category().message(error);
}

struct Directory_Closer {
    void operator()(DIR* d) const { ::closedir(d); }
};
using Open_Directory = std::unique_ptr<DIR, Directory_Closer>;

bool Is_Dot_Or_Dot_Dot(std::string_view name) {
    return name == "." || name == "..";
}

}  // namespace

std::string Mount_Point_Problem(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        // A mount whose program has gone.
        if (error == ENOTCONN)
            return Host_Words(error) + " (a mount whose program has ended; fusermount3 -u it)";
        return Host_Words(error);
    }
    if (!S_ISDIR(status.st_mode))
        return "not a directory";
    Open_Directory directory(::opendir(path.c_str()));
    if (!directory)
        return Host_Words(errno);
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!Is_Dot_Or_Dot_Dot(entry->d_name))
            return "not empty (a mount point must be an empty directory)";
    }
    return {};
}

std::string Fuse_Problem() {
    struct stat status {};
    if (::stat(Fuse_Device, &status) != 0) {
        return std::string(Fuse_Device) + ": " + Host_Words(errno) +
               " (no FUSE here: a kernel without it, or a container not given the device)";
    }
    const int fd = ::open(Fuse_Device, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int error = errno;
    // Other users mount through fusermount3, which opens the device with its own rights.
    if (::geteuid() != 0)
        return {};
    return std::string("cannot open ") + Fuse_Device + ": " + Host_Words(error);
}

bool Detach() {
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child > 0)
        ::_exit(0);
    ::setsid();
    // The mount must not keep the directory it was started in busy; the root is there.
    [[maybe_unused]] const int moved = ::chdir("/");
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    return true;
}

Cache_Directory::~Cache_Directory() {
    if (Path_.empty())
        return;
    if (Open_Directory directory{::opendir(Path_.c_str())}) {
        while (const dirent* entry = ::readdir(directory.get())) {
            if (!Is_Dot_Or_Dot_Dot(entry->d_name))
                ::unlinkat(::dirfd(directory.get()), entry->d_name, 0);
        }
    }
    ::rmdir(Path_.c_str());
}

int Cache_Directory::Make() {
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/psconv-mount-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return errno;
    Path_ = pattern;
    return 0;
}

long Cache_Directory::Read_At(const std::string& name, uint64_t offset, std::size_t size,
                              char* out) const {
    const int fd = ::open((Path_ + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
    const int error = errno;
    ::close(fd);
    return got < 0 ? -error : got;
}

}  // namespace mount
