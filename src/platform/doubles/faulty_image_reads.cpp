#include "platform/doubles/faulty_image_reads.h"

#include <vector>

namespace platform {

ssize_t Faulty_Image_Reads::Read_At(int fd, uint8_t* buffer, std::size_t length, int64_t offset) {
    ++Reads_;
    const long long allowed = Range_.Allowed(offset, length);
    if (allowed < 0) {
        errno = Range_.Error;
        return -1;
    }
    return Image_Reads::Read_At(fd, buffer, static_cast<std::size_t>(allowed), offset);
}

ssize_t Faulty_Image_Reads::Read_Pieces_At(int fd, const iovec* pieces, int count, int64_t offset) {
    ++Reads_;
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += pieces[i].iov_len;
    const long long allowed = Range_.Allowed(offset, total);
    if (allowed < 0) {
        errno = Range_.Error;
        return -1;
    }
    if (static_cast<std::size_t>(allowed) == total)
        return Image_Reads::Read_Pieces_At(fd, pieces, count, offset);
    std::vector<iovec> cut(static_cast<std::size_t>(count));
    const int used = Bad_Range::Cut(pieces, count, static_cast<std::size_t>(allowed), cut.data());
    return Image_Reads::Read_Pieces_At(fd, cut.data(), used, offset);
}

}  // namespace platform
