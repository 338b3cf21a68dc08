#include "platform/disk/image_reads.h"

#include <unistd.h>

namespace platform {

ssize_t Image_Reads::Read_At(int fd, uint8_t* buffer, std::size_t length, int64_t offset) {
    return ::pread(fd, buffer, length, static_cast<off_t>(offset));
}

ssize_t Image_Reads::Read_Pieces_At(int fd, const iovec* pieces, int count, int64_t offset) {
    return ::preadv(fd, pieces, count, static_cast<off_t>(offset));
}

void Image_Reads::Close(int fd) {
    ::close(fd);
}

Image_Reads& Host_Image_Reads() {
    static Image_Reads host;
    return host;
}

}  // namespace platform
