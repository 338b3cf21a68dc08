#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace platform {

// The host's reads of a raw image's descriptor at a position (pread, preadv): the one place
// the raw reader meets the host, so that a test double can fail them as a bad sector does.
// Each gives what the host call gives: the bytes read (0 at the end), or -1 with errno.
class Image_Reads {
  public:
    virtual ~Image_Reads() = default;
    virtual ssize_t Read_At(int fd, uint8_t* buffer, std::size_t length, int64_t offset);
    virtual ssize_t Read_Pieces_At(int fd, const iovec* pieces, int count, int64_t offset);
    // The descriptor, when the image is read no more.
    virtual void Close(int fd);
};

// The real host's reads.
Image_Reads& Host_Image_Reads();

}  // namespace platform
