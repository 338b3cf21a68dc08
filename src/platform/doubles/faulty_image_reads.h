#pragma once

#include "platform/disk/image_reads.h"
#include "platform/doubles/bad_range.h"

namespace platform {

// The host's reads of an image with a bad range on demand (Bad_Range says how it reads),
// counting the reads that reached the host.
class Faulty_Image_Reads : public Image_Reads {
  public:
    // The bytes from..from + bytes fail `times` reads (times < 0: every one) with error.
    void Fail(int64_t from, int64_t bytes, long times = -1, int error = EIO) {
        Range_ = {from, from + bytes, times, error, 0};
    }
    long Failures() const { return Range_.Failures; }
    long Reads() const { return Reads_; }

    ssize_t Read_At(int fd, uint8_t* buffer, std::size_t length, int64_t offset) override;
    ssize_t Read_Pieces_At(int fd, const iovec* pieces, int count, int64_t offset) override;

  private:
    Bad_Range Range_;
    long Reads_ = 0;
};

}  // namespace platform
