// Raw images by our own reads: why not libdsk, see image-formats-notes.md. A file is read
// whole when it is opened (a volume is at most 16 MiB), so that finding its block order
// and every later block cost no system call; a block device is read as it is asked for,
// since a drive is slow and may be larger than the volume.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/disk/image_readers.h"

namespace platform::images {

namespace {

class Memory_Bytes : public Image_Bytes {
  public:
    Memory_Bytes(std::vector<uint8_t> content, uint64_t size)
        : Content_(std::move(content)), Size_(size) {}

    uint8_t Read(int64_t offset, int length, uint8_t* buffer) override {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        if (offset < 0 || static_cast<uint64_t>(offset) + length > Content_.size())
            return BIOS_Status::Sector_Not_Found;
        std::memcpy(buffer, Content_.data() + offset, static_cast<std::size_t>(length));
        return BIOS_Status::Success;
    }
    uint64_t Size() const override { return Size_; }

  private:
    std::vector<uint8_t> Content_;
    uint64_t Size_;
};

class Device_Bytes : public Image_Bytes {
  public:
    Device_Bytes(int fd, uint64_t size) : Fd_(fd), Size_(size) {}
    ~Device_Bytes() override { ::close(Fd_); }
    Device_Bytes(const Device_Bytes&) = delete;
    Device_Bytes& operator=(const Device_Bytes&) = delete;

    uint8_t Read(int64_t offset, int length, uint8_t* buffer) override {
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        if (offset < 0 || static_cast<uint64_t>(offset) + length > Size_)
            return BIOS_Status::Sector_Not_Found;
        int done = 0;
        while (done < length) {
            const ssize_t got =
                ::pread(Fd_, buffer + done, static_cast<std::size_t>(length - done), offset + done);
            if (got > 0) {
                done += static_cast<int>(got);
            } else if (got == 0) {
                // The medium is shorter than it said: the sector is not there.
                std::memset(buffer, 0, static_cast<std::size_t>(length));
                return BIOS_Status::Sector_Not_Found;
            } else if (errno != EINTR) {
                std::memset(buffer, 0, static_cast<std::size_t>(length));
                return errno == ENOMEDIUM ? BIOS_Status::Not_Ready
                                          : BIOS_Status::Controller_Failure;
            }
        }
        return BIOS_Status::Success;
    }
    uint64_t Size() const override { return Size_; }

  private:
    int Fd_;
    uint64_t Size_;
};

// A raw image in one block order: each block from its two places in the image.
class Raw_Reading : public Block_Source {
  public:
    Raw_Reading(Image_Bytes& bytes, Block_Order order) : Bytes_(bytes), Order_(order) {}

    uint8_t Read_Block(int32_t block, uint8_t* buffer) override {
        if (block < 0 || block >= Max_Volume_Blocks) {
            std::memset(buffer, 0, Block_Bytes);
            return BIOS_Status::Sector_Not_Found;
        }
        const Block_Place place = Place_In_Image(Order_, block);
        if (place.Offset[1] == place.Offset[0] + Half_Block_Bytes)
            return Bytes_.Read(place.Offset[0], Block_Bytes, buffer);
        for (int half = 0; half < 2; ++half) {
            const uint8_t status =
                Bytes_.Read(place.Offset[half], Half_Block_Bytes, buffer + half * Half_Block_Bytes);
            if (status != BIOS_Status::Success) {
                std::memset(buffer, 0, Block_Bytes);
                return status;
            }
        }
        return BIOS_Status::Success;
    }

  private:
    Image_Bytes& Bytes_;
    Block_Order Order_;
};

// The sectors of a recorded floppy, each block at the p-System's place for it.
class Recorded_Reading : public Block_Source {
  public:
    explicit Recorded_Reading(Disk_Source& sectors) : Sectors_(sectors) {}

    uint8_t Read_Block(int32_t block, uint8_t* buffer) override {
        std::memset(buffer, 0, Block_Bytes);
        if (block < 0 || block >= Floppy_Blocks)
            return BIOS_Status::Sector_Not_Found;
        const Drive_Address a = Place_On_Drive(Floppy_Geometry, block);
        const uint8_t status = Sectors_.Read_Sector(a.Track, a.Head, a.Sector, buffer);
        if (status != BIOS_Status::Success)
            std::memset(buffer, 0, Block_Bytes);
        return status;
    }

  private:
    Disk_Source& Sectors_;
};

}  // namespace

std::unique_ptr<Image_Bytes> Bytes_In_Memory(std::vector<uint8_t> content, uint64_t size) {
    return std::make_unique<Memory_Bytes>(std::move(content), size);
}

std::unique_ptr<Image_Bytes> Bytes_Of_Device(int fd, uint64_t size) {
    return std::make_unique<Device_Bytes>(fd, size);
}

}  // namespace platform::images

namespace platform {

std::unique_ptr<Block_Source> Open_Reading(Opened_Image& image, const Reading& reading) {
    if (reading.Recorded) {
        if (!image.Sectors)
            return nullptr;
        return std::make_unique<images::Recorded_Reading>(*image.Sectors);
    }
    if (!image.Bytes)
        return nullptr;
    return std::make_unique<images::Raw_Reading>(*image.Bytes, reading.Order);
}

}  // namespace platform
