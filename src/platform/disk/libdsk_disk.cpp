// The calls into libdsk, and what it leaves behind on bad images. Facts about libdsk that
// shaped this file: image/image-formats-notes.md.

#include "platform/disk/libdsk_disk.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <libdsk.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>  // libdsk.h uses size_t without including anything
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/disk/disk_source.h"

namespace platform {

namespace {

// A runaway driver's output is cut there.
constexpr std::size_t Most_Complaint_Bytes = 4096;

// libdsk errors as BIOS status bytes. Anything not listed is a controller failure (20h).
struct Error_Status {
    dsk_err_t Error;
    uint8_t Status;
};
constexpr Error_Status Error_Table[] = {
    {DSK_ERR_NOADDR, BIOS_Status::Address_Mark_Not_Found},  // 02h
    {DSK_ERR_NODATA, BIOS_Status::Sector_Not_Found},        // 04h
    {DSK_ERR_DATAERR, BIOS_Status::Crc_Error},              // 10h
    {DSK_ERR_SEEKFAIL, BIOS_Status::Seek_Failure},          // 40h
    {DSK_ERR_NOTRDY, BIOS_Status::Not_Ready},               // 80h
};

uint8_t Status_Of(dsk_err_t error) {
    if (error == DSK_ERR_OK)
        return BIOS_Status::Success;
    for (const Error_Status& e : Error_Table) {
        if (e.Error == error)
            return e.Status;
    }
    return BIOS_Status::Controller_Failure;
}

// system_error: errno as the failing call left it (0 before the call). dsk_strerror of a
// system error is strerror(errno), which is stale by the time it is asked.
std::string Libdsk_Text(dsk_err_t error, int system_error) {
    const std::string text = "libdsk error " + std::to_string(error) + ": ";
    if (error != DSK_ERR_SYSERR)
        return text + dsk_strerror(error);
    if (system_error != 0)
        return text + std::strerror(system_error);
    // libdsk's readers give this for a read cut short by the end of the file.
    return text +
           "a read of the image failed with no error from the system, as one does "
           "where the image ends early";
}

DSK_GEOMETRY Fixed_Geometry() {
    DSK_GEOMETRY geometry{};
    dg_stdformat(&geometry, FMT_320K, nullptr, nullptr);
    return geometry;
}

class Open_Disk : public Libdsk_Disk {
  public:
    explicit Open_Disk(DSK_PDRIVER driver) : Driver_(driver), Geometry_(Fixed_Geometry()) {}
    ~Open_Disk() override { dsk_close(&Driver_); }
    Open_Disk(const Open_Disk&) = delete;
    Open_Disk& operator=(const Open_Disk&) = delete;

    uint8_t Read(int cylinder, int head, int sector, uint8_t* buffer) override {
        return Status_Of(dsk_pread(Driver_, &Geometry_, buffer, static_cast<dsk_pcyl_t>(cylinder),
                                   static_cast<dsk_phead_t>(head),
                                   static_cast<dsk_psect_t>(sector)));
    }

    Ids_Listed Track_Ids(int cylinder, int head, std::vector<Libdsk_Id>& ids) override {
        ids.clear();
        DSK_FORMAT* listed = nullptr;
        dsk_psect_t count = 0;
        const dsk_err_t error =
            dsk_ptrackids(Driver_, &Geometry_, static_cast<dsk_pcyl_t>(cylinder),
                          static_cast<dsk_phead_t>(head), &count, &listed);
        if (error == DSK_ERR_OK && listed != nullptr) {
            for (dsk_psect_t i = 0; i < count; ++i)
                ids.push_back({static_cast<int>(listed[i].fmt_sector), listed[i].fmt_secsize});
        }
        if (listed != nullptr)
            dsk_free(listed);
        if (error == DSK_ERR_NOTIMPL)
            return Ids_Listed::Not_Implemented;
        return error == DSK_ERR_OK ? Ids_Listed::Listed : Ids_Listed::Failed;
    }

  private:
    DSK_PDRIVER Driver_;
    DSK_GEOMETRY Geometry_;
};

// The driver opened on path, or libdsk's error. libdsk reads its settings files on first
// use, which leaves errno set: that is done first, so that errno after the open is the
// open's. one_try: libdsk's own retries of a read are left out.
Libdsk_Open Open_Driver(const char* path, const char* driver, bool one_try) {
    Fixed_Geometry();
    errno = 0;
    DSK_PDRIVER opened = nullptr;
    const dsk_err_t error = dsk_open(&opened, path, driver, nullptr);
    const int system_error = errno;
    Libdsk_Open result;
    result.Copy_Made = true;
    if (error == DSK_ERR_OK) {
        if (one_try)
            dsk_set_retry(opened, 1);
        result.Disk = std::make_unique<Open_Disk>(opened);
        return result;
    }
    result.Not_Mine = error == DSK_ERR_NOTME;
    result.Error = Libdsk_Text(error, system_error);
    return result;
}

// Closes a descriptor and removes a file when the scope ends.
struct Temporary_File {
    std::string Path;
    int Fd = -1;
    ~Temporary_File() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Path.empty())
            ::unlink(Path.c_str());
    }
};

// Writes the content into a new private file; false with errno set on failure.
bool Copy_Into(const std::vector<uint8_t>& content, int to) {
    for (std::size_t put = 0; put < content.size();) {
        const ssize_t n = ::write(to, content.data() + put, content.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        put += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Temporary_Directory() {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error || !dir.is_absolute())
        return "/tmp";
    return dir.string();
}

// The descriptors open on a file (its device and inode), other than those in before.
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

#if defined(__GLIBC__)
// glibc's lock of its list of every open stream: exported since glibc 2.2.5, though no header
// declares it now. The list's FILEs are chained by _chain.
extern "C" {
void _IO_list_lock();
void _IO_list_unlock();
}

// The stream on the descriptor, found on glibc's list; nullptr when none is.
FILE* Stream_On(int fd) {
    // The list's head is looked up, not linked: a program's reference to glibc's variable
    // may be a copy made at start (a copy relocation, as GCC makes them), which glibc's own
    // code never updates.
    static FILE** const head = static_cast<FILE**>(::dlsym(RTLD_DEFAULT, "_IO_list_all"));
    if (head == nullptr)
        return nullptr;
    FILE* found = nullptr;
    _IO_list_lock();
    for (FILE* stream = *head; stream != nullptr && found == nullptr; stream = stream->_chain) {
        if (stream->_fileno == fd)
            found = stream;
    }
    _IO_list_unlock();
    return found;
}
#else
FILE* Stream_On(int) {
    return nullptr;
}
#endif

// A failed open of libdsk's ImageDisk driver leaves the image's stream open, its FILE lost.
// The descriptor is one on psconv's own copy that was not open before the open, so the
// stream on it is that lost one, which nothing can reach again: it is closed, its FILE and
// buffer freed, lest every bad image cost them (and the fuzzer a scan of the heap for a
// leak). Where the C library's streams cannot be found, the descriptor alone is closed.
void Close_Left_Open(dev_t device, ino_t inode, const std::vector<int>& before) {
    for (const int fd : Descriptors_On(device, inode, before)) {
        if (FILE* lost = Stream_On(fd))
            std::fclose(lost);
        else
            ::close(fd);
    }
}

}  // namespace

Libdsk_Open Libdsk::Open_Copy(const std::vector<uint8_t>& content, const char* driver) {
    Libdsk_Open result;
    Temporary_File copy;
    copy.Path = Temporary_Directory() + "/psconv-image-XXXXXX";
    copy.Fd = ::mkstemp(copy.Path.data());
    if (copy.Fd < 0) {
        copy.Path.clear();
        result.Copy_Error = errno;
        return result;
    }
    if (!Copy_Into(content, copy.Fd)) {
        result.Copy_Made = true;
        result.Copy_Error = errno;
        return result;
    }
    struct stat copied {};
    ::fstat(copy.Fd, &copied);
    ::close(copy.Fd);
    copy.Fd = -1;

    const std::vector<int> before = Descriptors_On(copied.st_dev, copied.st_ino, {});
    result = Open_Driver(copy.Path.c_str(), driver, false);
    if (!result.Disk)
        Close_Left_Open(copied.st_dev, copied.st_ino, before);
    return result;
}

Libdsk_Open Libdsk::Open_Drive(const std::string& device, const char* driver) {
    return Open_Driver(device.c_str(), driver, true);
}

Libdsk& Host_Libdsk() {
    static Libdsk host;
    return host;
}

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

}  // namespace platform
