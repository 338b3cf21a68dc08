#include "platform/disk/disk_images.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/disk/image_readers.h"

// Format facts and the reasons behind the choices here: image-formats-notes.md.

namespace platform {

namespace {

constexpr unsigned Floppy_Major = 2;
// Enough of a file to tell every format whose size is a whole number of blocks (a JV3
// header is the longest); the others are read whole to be told (and libdsk gets them whole).
constexpr uint64_t Header_Bytes = 2901 * 3 + 1;
using images::Max_Read_Bytes;

// Closes a descriptor at the end of a scope unless it was handed on.
struct Descriptor {
    int Fd = -1;
    ~Descriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Release() {
        const int fd = Fd;
        Fd = -1;
        return fd;
    }
};

Opened_Image Refuse(const std::string& path, const std::string& text) {
    Opened_Image image;
    image.Path = path;
    image.Error = text;
    return image;
}

const std::string Raw_Rule =
    "a raw image is a whole number of 512-byte blocks (a PC floppy's 327680 bytes)";

// The formats libdsk writes for this disk but cannot give back, never handed to it.
bool Never_Read(Image_Format format) {
    return format == Image_Format::Cfi || format == Image_Format::Myz80 ||
           format == Image_Format::Simh;
}

std::string Why_Not_Read(Image_Format format) {
    if (format == Image_Format::Simh) {
        return "a SIMH (Altair) image, whose sectors of 137 bytes cannot hold this disk's "
               "512-byte sectors (libdsk keeps the first 137 bytes of each)";
    }
    if (format == Image_Format::Cfi) {
        return "a CFI (FDCOPY compressed) image, which libdsk cannot read back (its reader "
               "stops on a division by zero on images of this disk), so psconv does not; "
               "FDCOPY expands it to a raw image";
    }
    return "a MYZ80 hard disk image, whose fixed geometry cannot hold this floppy (libdsk "
           "reads other sectors back from one than were written to it)";
}

// The first bytes of the file, up to limit; false with errno set on failure. A read that
// fails is tried three times, as the block reader tries a sector, before it counts.
bool Read_Content(int fd, uint64_t limit, std::vector<uint8_t>& content) {
    constexpr int Tries = 3;
    content.resize(static_cast<std::size_t>(limit));
    std::size_t done = 0;
    for (int failures = 0; done < content.size();) {
        const ssize_t got =
            ::pread(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && ++failures < Tries)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;  // the file shrank meanwhile: what is left reads as missing
        done += static_cast<std::size_t>(got);
        failures = 0;
    }
    content.resize(done);
    return true;
}

Opened_Image Open_Block_Device(Descriptor& file, const struct stat& info, const std::string& path,
                               Image_Format format) {
    const bool floppy = major(info.st_rdev) == Floppy_Major;
    if (format == Image_Format::Automatic)
        format = floppy ? Image_Format::Floppy : Image_Format::Raw;
    Opened_Image image;
    image.Path = path;
    image.Device = true;
    if (format == Image_Format::Floppy) {
        if (!floppy) {
            return Refuse(path, path +
                                    ": expected a floppy drive (block device of major 2), but "
                                    "this device has major " +
                                    std::to_string(major(info.st_rdev)));
        }
        // libdsk opens the drive itself, always by its absolute path and explicit driver.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr)
            return Refuse(path, path + ": cannot be opened (" + std::strerror(errno) + ")");
        ::close(file.Release());
        images::Sectors_Result drive = images::Open_Floppy(resolved, path);
        if (!drive.Source)
            return Refuse(path, drive.Error);
        image.Recorded_Format = Image_Format::Floppy;
        image.Sectors = std::move(drive.Source);
        image.Libdsk_Said = std::move(drive.Said);
        return image;
    }
    if (format != Image_Format::Raw) {
        return Refuse(path, path + ": expected " + Format_Description(format) +
                                " in a file, but this is a block device");
    }
    uint64_t bytes = 0;
    if (::ioctl(file.Fd, BLKGETSIZE64, &bytes) != 0) {
        return Refuse(
            path, path + ": cannot tell the size of this device (" + std::strerror(errno) + ")");
    }
    if (bytes < Block_Bytes)
        return Refuse(path,
                      path + ": the device holds no block (" + std::to_string(bytes) + " bytes)");
    image.Bytes = images::Bytes_Read_As_Asked(file.Release(), bytes, {});
    return image;
}

Opened_Image Open_File(Descriptor& file, const struct stat& info, const std::string& path,
                       Image_Format format) {
    const auto size = static_cast<uint64_t>(info.st_size);
    const bool whole_blocks = size > 0 && size % Block_Bytes == 0;
    std::vector<uint8_t> content;
    std::unique_ptr<Image_Bytes> bytes;
    int unread = 0;  // the errno of a header that did not read whole
    if (!Read_Content(file.Fd, std::min(size, whole_blocks ? Header_Bytes : Max_Read_Bytes),
                      content)) {
        unread = errno;
        if (!whole_blocks)
            return Refuse(path, path + ": cannot be read (" + std::strerror(unread) + ")");
        // A sector of the header that does not read is a raw image's damage like any other:
        // the raw reader tells its format from the sectors that read (zeros for the rest),
        // and then holds the image, reading it as it is asked for.
        bytes = images::Bytes_Read_As_Asked(file.Release(), size, {});
        content.assign(std::min(size, Header_Bytes), 0);
        for (std::size_t at = 0; at < content.size(); at += Block_Bytes) {
            bytes->Read(static_cast<int64_t>(at),
                        static_cast<int>(std::min<std::size_t>(Block_Bytes, content.size() - at)),
                        content.data() + at);
        }
    }

    images::Detection found{format, false};
    if (format == Image_Format::Automatic) {
        found = images::Detect_Format(content.data(), content.size(), size);
        if (found.Format == Image_Format::Automatic) {
            return Refuse(path, path +
                                    ": not an image format this program knows (no known "
                                    "signature), and " +
                                    Raw_Rule + ", this file has " + std::to_string(size));
        }
    }
    Opened_Image image;
    image.Path = path;
    const bool raw = found.Format == Image_Format::Raw || found.Also_Raw;
    if (found.Format == Image_Format::Raw && (size == 0 || size % Block_Bytes != 0)) {
        return Refuse(path, path +
                                ": a raw image must be a whole number of 512-byte blocks (a "
                                "PC floppy's 327680 bytes), this file has " +
                                std::to_string(size));
    }
    if (Never_Read(found.Format))
        return Refuse(path, path + ": " + Why_Not_Read(found.Format));

    if (found.Format != Image_Format::Raw) {
        // libdsk needs every byte of the image: one that does not read leaves only the raw
        // reading, if the file may be raw.
        if (unread == 0 && content.size() < std::min(size, Max_Read_Bytes) &&
            !Read_Content(file.Fd, std::min(size, Max_Read_Bytes), content)) {
            unread = errno;
        }
        if (unread != 0 && !raw)
            return Refuse(path, path + ": cannot be read (" + std::strerror(unread) + ")");
        if (unread == 0) {
            images::Sectors_Result sectors = images::Open_Libdsk_Image(
                content, size, found.Format,
                images::Carries_Signature(found.Format, content.data(), content.size()), path);
            if (sectors.Source) {
                image.Recorded_Format = found.Format;
                image.Sectors = std::move(sectors.Source);
                image.Libdsk_Said = std::move(sectors.Said);
            } else if (!raw) {
                return Refuse(path, sectors.Error);
            }
        }
    }
    if (raw && bytes) {
        image.Bytes = std::move(bytes);
    } else if (raw) {
        content.resize(std::min<std::size_t>(content.size(), Header_Bytes));
        image.Bytes = images::Bytes_Read_As_Asked(file.Release(), size, std::move(content));
    }
    return image;
}

}  // namespace

Opened_Image Open_Image(const std::string& path, Image_Format format) {
    if (path.empty())
        return Refuse(path, "no disk image named");
    // Non-blocking, so that a FIFO or a device named by mistake cannot hang the open.
    Descriptor file;
    file.Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.Fd < 0) {
        if (errno == ENOENT)
            return Refuse(path, path + ": no such file");
        return Refuse(path, path + ": cannot be opened (" + std::strerror(errno) + ")");
    }
    struct stat info {};
    if (::fstat(file.Fd, &info) != 0)
        return Refuse(path, path + ": cannot be read (" + std::strerror(errno) + ")");
    if (S_ISDIR(info.st_mode))
        return Refuse(path, path + ": is a directory, not a disk image");
    if (S_ISBLK(info.st_mode)) {
        ::fcntl(file.Fd, F_SETFL, 0);
        return Open_Block_Device(file, info, path, format);
    }
    if (!S_ISREG(info.st_mode)) {
        return Refuse(path, path + ": is neither a file nor a block device, so not a disk image");
    }
    if (format == Image_Format::Floppy)
        return Refuse(path, path + ": expected a floppy drive, but this is a file");
    return Open_File(file, info, path, format);
}

Opened_Image Raw_Image_Of(std::vector<uint8_t> bytes, const std::string& name) {
    Opened_Image image;
    image.Path = name;
    const uint64_t size = bytes.size();
    image.Bytes = images::Bytes_Read_As_Asked(-1, size, std::move(bytes));
    return image;
}

std::vector<Reading> Readings_To_Try(const Opened_Image& image, std::optional<Block_Order> order) {
    if (order && image.Bytes)
        return {{false, *order}};
    std::vector<Reading> readings;
    if (image.Sectors)
        readings.push_back({true, Block_Order::Alternating});
    if (image.Bytes) {
        for (Block_Order o : Orders_To_Try(image.Bytes->Size(), image.Device, image.Path))
            readings.push_back({false, o});
    }
    return readings;
}

int32_t Medium_Blocks(const Opened_Image& image, const Reading& reading) {
    if (reading.Recorded)
        return image.Sectors ? Floppy_Blocks : 0;
    if (!image.Bytes)
        return 0;
    const uint64_t bytes = image.Bytes->Size();
    if (const int32_t medium = Medium_Blocks(reading.Order, bytes, image.Device))
        return medium;
    // An order asked for that the size does not suggest: the start of the image holds the
    // PC floppy, an Apple disk's DOS 3.3 order runs track by track to its end.
    if (reading.Order == Block_Order::Dos_33) {
        const uint64_t tracks = (bytes + 16 * Half_Block_Bytes - 1) / (16 * Half_Block_Bytes);
        return static_cast<int32_t>(std::min<uint64_t>(tracks * 8, Max_Volume_Blocks));
    }
    return Floppy_Blocks;
}

}  // namespace platform
