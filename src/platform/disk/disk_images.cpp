#include "platform/disk/disk_images.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/disk/image_readers.h"

// Format facts and the reasons behind the choices here: image-formats-notes.md.

namespace platform {

namespace images {

const char* Format_Description(Image_Format format) {
    switch (format) {
        case Image_Format::Raw:
            return "a raw image";
        case Image_Format::Imd:
            return "an ImageDisk image";
        case Image_Format::Teledisk:
            return "a TeleDisk image";
        case Image_Format::Dsk:
            return "a CPCEMU image";
        case Image_Format::Edsk:
            return "an extended CPCEMU image";
        case Image_Format::Copyqm:
            return "a CopyQM image";
        case Image_Format::Ldbs:
            return "an LDBS image";
        case Image_Format::Qrst:
            return "a QRST image";
        case Image_Format::Ydsk:
            return "a YAZE image";
        case Image_Format::Floppy:
            return "a floppy drive";
        case Image_Format::Automatic:
            break;
    }
    return "a disk image";
}

}  // namespace images

namespace {

// A format of its own geometry: a side order given for it would be ignored.
Open_Result Refuse_Side_Order(const std::string& path, Image_Format format) {
    return {nullptr, path + ": --sides is for raw images; this is " +
                         images::Format_Description(format) + ", which keeps its own order"};
}

constexpr std::size_t Header_Bytes = 16;
constexpr unsigned Floppy_Major = 2;

struct Signature {
    const char* Bytes;
    std::size_t Length;
    Image_Format Format;
};

// Signatures of the formats libdsk reads for us, at the start of the file.
constexpr Signature Signatures[] = {
    {"IMD ", 4, Image_Format::Imd},      {"TD\0", 3, Image_Format::Teledisk},  // normal compression
    {"td\0", 3, Image_Format::Teledisk},  // advanced compression
    {"MV - CPC", 8, Image_Format::Dsk},  {"EXTENDED CPC DSK", 16, Image_Format::Edsk},
    {"CQ\x14", 3, Image_Format::Copyqm}, {"LBS\x01", 4, Image_Format::Ldbs},
    {"QRST", 4, Image_Format::Qrst},     {"<CPM_Disk>", 10, Image_Format::Ydsk},
};

// The CRC of a TeleDisk header (polynomial A097h, from 0), stored little-endian after the
// first 10 bytes.
bool Teledisk_Header_Sound(const uint8_t* header) {
    unsigned crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= unsigned{header[i]} << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0xA097) : (crc << 1);
            crc &= 0xFFFF;
        }
    }
    return crc == (header[10] | (unsigned{header[11]} << 8));
}

// The format whose signature the file carries, or Automatic for none.
Image_Format Signed_Format(const uint8_t* header, std::size_t length) {
    for (const Signature& s : Signatures) {
        if (length >= s.Length && std::memcmp(header, s.Bytes, s.Length) == 0)
            return s.Format;
    }
    return Image_Format::Automatic;
}

// Automatic detection, the one place that decides a file's format. The order matters: a
// raw image has no signature, so any 327680-byte file would pass for one, and the signed
// formats must be tried first (libdsk's own detection likewise ends with raw, which takes
// anything). TeleDisk's signature is two letters and a zero, which the first sector of a
// raw disk may well begin with, so for a file of raw size the header's CRC must agree too.
// Automatic as the answer: not an image we recognise.
Image_Format Detect_Format(const uint8_t* header, std::size_t length, off_t size) {
    const Image_Format signed_format = Signed_Format(header, length);
    if (signed_format == Image_Format::Teledisk && size == Raw_Image_Bytes &&
        (length < 12 || !Teledisk_Header_Sound(header))) {
        return Image_Format::Raw;
    }
    if (signed_format != Image_Format::Automatic)
        return signed_format;
    if (size == Raw_Image_Bytes)
        return Image_Format::Raw;
    return Image_Format::Automatic;
}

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

Open_Result Refuse(const std::string& text) {
    return {nullptr, text};
}

std::string Raw_Size_Error(const std::string& name, off_t size) {
    return name + ": a raw image must be " + std::to_string(Raw_Image_Bytes) +
           " bytes, this file has " + std::to_string(size);
}

Open_Result Open_Block_Device(Descriptor& file, const struct stat& info, const std::string& path,
                              const Image_Options& options) {
    const bool floppy = major(info.st_rdev) == Floppy_Major;
    Image_Format format = options.Format;
    if (format == Image_Format::Automatic)
        format = floppy ? Image_Format::Floppy : Image_Format::Raw;
    if (format == Image_Format::Floppy) {
        if (!floppy) {
            return Refuse(path +
                          ": expected a floppy drive (block device of major 2), but this "
                          "device has major " +
                          std::to_string(major(info.st_rdev)));
        }
        if (options.Sides_Given)
            return Refuse_Side_Order(path, format);
        // libdsk opens the drive itself, always by its absolute path and explicit driver.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            return Refuse(path + ": cannot be opened (" + std::strerror(errno) + ")");
        }
        ::close(file.Release());
        return images::Open_Floppy(resolved, path);
    }
    if (format != Image_Format::Raw) {
        return Refuse(path + ": expected " + images::Format_Description(format) +
                      " in a file, but this is a block device");
    }
    uint64_t bytes = 0;
    if (::ioctl(file.Fd, BLKGETSIZE64, &bytes) != 0) {
        return Refuse(path + ": cannot tell the size of this device (" + std::strerror(errno) +
                      ")");
    }
    // A device may be larger than the disk (a card the image was written to): its start
    // is read as the disk.
    if (bytes < static_cast<uint64_t>(Raw_Image_Bytes)) {
        return Refuse(path + ": a raw disk must hold " + std::to_string(Raw_Image_Bytes) +
                      " bytes, this device holds " + std::to_string(bytes));
    }
    return {images::Open_Raw(file.Release(), options.Sides), {}};
}

}  // namespace

Open_Result Open_Image(const std::string& path, const Image_Options& options) {
    if (path.empty())
        return Refuse("no disk image named");
    // Non-blocking, so that a FIFO or a device named by mistake cannot hang the open.
    Descriptor file;
    file.Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.Fd < 0) {
        if (errno == ENOENT)
            return Refuse(path + ": no such file");
        return Refuse(path + ": cannot be opened (" + std::strerror(errno) + ")");
    }
    struct stat info {};
    if (::fstat(file.Fd, &info) != 0) {
        return Refuse(path + ": cannot be read (" + std::strerror(errno) + ")");
    }
    if (S_ISDIR(info.st_mode))
        return Refuse(path + ": is a directory, not a disk image");
    if (S_ISBLK(info.st_mode)) {
        ::fcntl(file.Fd, F_SETFL, 0);
        return Open_Block_Device(file, info, path, options);
    }
    if (!S_ISREG(info.st_mode)) {
        return Refuse(path + ": is neither a file nor a block device, so not a disk image");
    }
    if (options.Format == Image_Format::Floppy) {
        return Refuse(path + ": expected a floppy drive, but this is a file");
    }

    uint8_t header[Header_Bytes] = {};
    const ssize_t got = ::pread(file.Fd, header, sizeof header, 0);
    if (got < 0)
        return Refuse(path + ": cannot be read (" + std::strerror(errno) + ")");
    const auto length = static_cast<std::size_t>(got);

    Image_Format format = options.Format;
    if (format == Image_Format::Automatic) {
        format = Detect_Format(header, length, info.st_size);
        if (format == Image_Format::Automatic) {
            return Refuse(path +
                          ": not an image format this program knows (no known signature), "
                          "and a raw image must be " +
                          std::to_string(Raw_Image_Bytes) + " bytes, this file has " +
                          std::to_string(info.st_size));
        }
    }
    if (format == Image_Format::Raw) {
        if (info.st_size != Raw_Image_Bytes)
            return Refuse(Raw_Size_Error(path, info.st_size));
        return {images::Open_Raw(file.Release(), options.Sides), {}};
    }
    if (options.Sides_Given)
        return Refuse_Side_Order(path, format);
    return images::Open_Libdsk_Image(file.Fd, format, Signed_Format(header, length) == format,
                                     path);
}

std::optional<Image_Format> Parse_Image_Format(std::string_view name) {
    struct Name {
        std::string_view Text;
        Image_Format Format;
    };
    static constexpr Name Names[] = {
        {"auto", Image_Format::Automatic}, {"raw", Image_Format::Raw},
        {"imd", Image_Format::Imd},        {"tele", Image_Format::Teledisk},
        {"dsk", Image_Format::Dsk},        {"edsk", Image_Format::Edsk},
        {"copyqm", Image_Format::Copyqm},  {"ldbs", Image_Format::Ldbs},
        {"qrst", Image_Format::Qrst},      {"ydsk", Image_Format::Ydsk},
        {"floppy", Image_Format::Floppy},
    };
    for (const Name& n : Names) {
        if (n.Text == name)
            return n.Format;
    }
    return std::nullopt;
}

std::optional<Side_Order> Parse_Side_Order(std::string_view name) {
    if (name == "alternating")
        return Side_Order::Alternating;
    if (name == "sequential")
        return Side_Order::Sequential;
    if (name == "out-and-back")
        return Side_Order::Out_And_Back;
    return std::nullopt;
}

}  // namespace platform
