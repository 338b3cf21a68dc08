#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a path names, as the image readers take it.
enum class Image_File_Kind : uint8_t { File, Block_Device, Directory, Other };

// Floppy drives are block devices of this major number (/dev/fd0).
inline constexpr unsigned Floppy_Major = 2;

struct Image_File {
    int Fd = -1;  // read-only, owned by whoever opened it
    Image_File_Kind Kind = Image_File_Kind::Other;
    uint64_t Bytes = 0;  // a file's size
    unsigned Major = 0;  // a block device's major number
};

// The host's files and devices as the image readers open them: the one place they meet the
// host besides their reads (image_reads.h), so that a test double can fail each call or
// present a file as a device. Each gives 0 or the errno of the call that failed.
class Image_Files {
  public:
    virtual ~Image_Files() = default;
    // Opens path read-only, not blocking (so that a FIFO or a device named by mistake
    // cannot hang the open), and says what it is; a block device is then read blocking.
    // When the open succeeds and what it opened cannot be told, Fd is open all the same.
    virtual int Open(const std::string& path, Image_File& file);
    // The size of an open block device, in bytes.
    virtual int Device_Bytes(int fd, uint64_t& bytes);
    // The absolute path of path, with every link resolved.
    virtual int Absolute_Path(const std::string& path, std::string& absolute);
    // The names in a directory (a set of flux files is one), but . and .., in no order.
    virtual int List_Directory(const std::string& path, std::vector<std::string>& names);
    virtual void Close(int fd);
};

// The real host's.
Image_Files& Host_Image_Files();

}  // namespace platform
