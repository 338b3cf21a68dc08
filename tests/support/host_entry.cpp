#include "support/host_entry.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace test_support {

const char* Host_Entry::Name(Kind kind) {
    switch (kind) {
        case Kind::Dangling_Link:
            return "Dangling_Link";
        case Kind::Link:
            return "Link";
        case Kind::Link_To_Read_Only:
            return "Link_To_Read_Only";
        case Kind::Link_To_Fifo:
            return "Link_To_Fifo";
        case Kind::Fifo:
            return "Fifo";
        case Kind::Socket:
            return "Socket";
        case Kind::Device:
            return "Device";
        case Kind::Block_Device:
            return "Block_Device";
    }
    return "";
}

Host_Entry::Host_Entry(Kind kind, const std::string& path, const std::string& target) {
    switch (kind) {
        case Kind::Dangling_Link:
            Made_ = ::symlink((target + ".new").c_str(), path.c_str()) == 0;
            break;
        case Kind::Link_To_Read_Only:
            ::chmod(target.c_str(), 0444);
            [[fallthrough]];
        case Kind::Link:
            Made_ = ::symlink(target.c_str(), path.c_str()) == 0;
            break;
        case Kind::Link_To_Fifo:
            if (::mkfifo((target + ".fifo").c_str(), 0666) == 0)
                Fd_ = ::open((target + ".fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            Made_ = Fd_ >= 0 && ::symlink((target + ".fifo").c_str(), path.c_str()) == 0;
            break;
        case Kind::Fifo:
            if (::mkfifo(path.c_str(), 0666) == 0)
                Fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            Made_ = Fd_ >= 0;
            break;
        case Kind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path.size() >= sizeof address.sun_path)
                break;
            path.copy(address.sun_path, path.size());
            Fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            Made_ =
                Fd_ >= 0 && ::bind(Fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            break;
        }
        case Kind::Device:
            Made_ = ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            break;
        case Kind::Block_Device:
            Made_ = ::mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 250)) == 0;
            break;
    }
}

Host_Entry::~Host_Entry() {
    if (Fd_ >= 0)
        ::close(Fd_);
}

bool Host_Entry::Fifo_Written() const {
    struct stat info {};
    if (Fd_ < 0 || ::fstat(Fd_, &info) != 0 || !S_ISFIFO(info.st_mode))
        return false;
    char byte = 0;
    return ::read(Fd_, &byte, 1) > 0;
}

}  // namespace test_support
