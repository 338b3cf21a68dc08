#include "platform/disk/image_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

int Image_Files::Open(const std::string& path, Image_File& file) {
    file = Image_File{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    file.Fd = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (S_ISREG(info.st_mode)) {
        file.Kind = Image_File_Kind::File;
        file.Bytes = static_cast<uint64_t>(info.st_size);
    } else if (S_ISBLK(info.st_mode)) {
        file.Kind = Image_File_Kind::Block_Device;
        file.Major = major(info.st_rdev);
        ::fcntl(fd, F_SETFL, 0);
    } else if (S_ISDIR(info.st_mode)) {
        file.Kind = Image_File_Kind::Directory;
    }
    return 0;
}

int Image_Files::Device_Bytes(int fd, uint64_t& bytes) {
    bytes = 0;
    return ::ioctl(fd, BLKGETSIZE64, &bytes) == 0 ? 0 : errno;
}

int Image_Files::Absolute_Path(const std::string& path, std::string& absolute) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return errno;
    absolute = resolved;
    return 0;
}

int Image_Files::List_Directory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return error;
}

void Image_Files::Close(int fd) {
    if (fd >= 0)
        ::close(fd);
}

Image_Files& Host_Image_Files() {
    static Image_Files host;
    return host;
}

}  // namespace platform
