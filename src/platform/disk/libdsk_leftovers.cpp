#include "platform/disk/libdsk_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform::images {

namespace {

// A runaway driver's output is cut there.
constexpr std::size_t Most_Complaint_Bytes = 4096;

}  // namespace

Captured_Complaints::Captured_Complaints() {
    std::fflush(stderr);
    File_ = ::memfd_create("psconv-libdsk-errors", MFD_CLOEXEC);
    Saved_ = File_ >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (Saved_ < 0 || ::dup2(File_, 2) < 0)
        Restore();
}

std::vector<std::string> Captured_Complaints::Lines() {
    std::vector<std::string> lines;
    if (File_ < 0)
        return lines;
    std::fflush(stderr);
    std::string text;
    char buffer[1024];
    for (off_t at = 0; text.size() < Most_Complaint_Bytes;) {
        const ssize_t got = ::pread(File_, buffer, sizeof buffer, at);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    Restore();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        std::erase_if(line, [](char c) { return c == '\r'; });
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

void Captured_Complaints::Restore() {
    if (Saved_ >= 0) {
        std::fflush(stderr);
        ::dup2(Saved_, 2);
        ::close(Saved_);
        Saved_ = -1;
    }
    if (File_ >= 0) {
        ::close(File_);
        File_ = -1;
    }
}

std::string Said(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& line : lines)
        said += "; libdsk says: " + line;
    return said;
}

std::string Said_Apart(const std::vector<std::string>& lines) {
    const std::string said = Said(lines);
    return said.empty() ? said : " (" + said.substr(2) + ")";
}

std::vector<int> Descriptors_On(dev_t device, ino_t inode, const std::vector<int>& before) {
    std::vector<int> found;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr)
        return found;
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        struct stat info {};
        if (fd > 2 && fd != own && std::find(before.begin(), before.end(), fd) == before.end() &&
            ::fstat(fd, &info) == 0 && info.st_dev == device && info.st_ino == inode) {
            found.push_back(fd);
        }
    }
    ::closedir(listing);
    return found;
}

// A failed open of libdsk's ImageDisk driver leaves the image's stream open, its FILE lost.
// Its descriptor is closed here, lest every bad image cost one: nothing can reach the
// stream again but the C library's flush at exit, which for a stream that was only read at
// most moves the offset of whatever descriptor has the number then.
void Close_Left_Open(dev_t device, ino_t inode, const std::vector<int>& before) {
    for (const int fd : Descriptors_On(device, inode, before))
        ::close(fd);
}

bool Imd_Header_Ends(const std::vector<uint8_t>& content) {
    return std::find(content.begin(), content.end(), uint8_t{0x1A}) != content.end();
}

}  // namespace platform::images
