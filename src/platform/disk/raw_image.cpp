// Raw images by our own positioned reads: why not libdsk, see image-formats-notes.md.

#include <unistd.h>

#include <cerrno>

#include "platform/disk/image_readers.h"

namespace platform::images {

namespace {

class Raw_Image : public Disk_Source {
  public:
    Raw_Image(int fd, Side_Order sides) : Fd_(fd), Sides_(sides) {}
    ~Raw_Image() override { ::close(Fd_); }
    Raw_Image(const Raw_Image&) = delete;
    Raw_Image& operator=(const Raw_Image&) = delete;

    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) override {
        const off_t offset =
            Track_Index(cylinder, head) * off_t{Disk_Sectors_Per_Track} * Sector_Bytes +
            off_t{sector - 1} * Sector_Bytes;
        int done = 0;
        while (done < Sector_Bytes) {
            const ssize_t got = ::pread(Fd_, buffer + done, Sector_Bytes - done, offset + done);
            if (got > 0) {
                done += static_cast<int>(got);
            } else if (got == 0) {
                // The file shrank since it was opened: the sector is not there.
                return BIOS_Status::Sector_Not_Found;
            } else if (errno != EINTR) {
                return errno == ENOMEDIUM ? BIOS_Status::Not_Ready
                                          : BIOS_Status::Controller_Failure;
            }
        }
        return BIOS_Status::Success;
    }

  private:
    // Position of the track among the 80 tracks of the file, in the file's side order.
    off_t Track_Index(int cylinder, int head) const {
        switch (Sides_) {
            case Side_Order::Sequential:
                return off_t{head} * Disk_Tracks + cylinder;
            case Side_Order::Out_And_Back:
                return head == 0 ? cylinder : Disk_Tracks + (Disk_Tracks - 1 - cylinder);
            case Side_Order::Alternating:
                break;
        }
        return off_t{cylinder} * Disk_Heads + head;
    }

    int Fd_;
    Side_Order Sides_;
};

}  // namespace

std::unique_ptr<Disk_Source> Open_Raw(int fd, Side_Order sides) {
    return std::make_unique<Raw_Image>(fd, sides);
}

}  // namespace platform::images
