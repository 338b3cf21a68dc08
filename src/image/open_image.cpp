#include "image/open_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/image_readers.h"

// Format facts and the reasons behind the choices here: image-formats-notes.md.

namespace image {

namespace {

// Enough of a file to tell every format whose size is a whole number of blocks (a JV3
// header is the longest); the others are read whole to be told (and libdsk gets them whole).
constexpr uint64_t Header_Bytes = 2901 * 3 + 1;
using images::Max_Read_Bytes;
using platform::Image_File_Kind;

// Closes a descriptor at the end of a scope unless it was handed on.
struct Descriptor {
    platform::Image_Files& Files;
    int Fd = -1;
    ~Descriptor() { Files.Close(Fd); }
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

std::string Because(int error) {
    return std::string(" (") + std::strerror(error) + ")";
}

// The first bytes of the file, up to limit; 0, or the errno of a read that failed. A read
// that fails is tried three times, as the block reader tries a sector, before it counts.
int Read_Content(platform::Image_Reads& reads, int fd, uint64_t limit,
                 std::vector<uint8_t>& content) {
    constexpr int Tries = 3;
    content.resize(static_cast<std::size_t>(limit));
    std::size_t done = 0;
    for (int failures = 0; done < content.size();) {
        const ssize_t got = reads.Read_At(fd, content.data() + done, content.size() - done,
                                          static_cast<int64_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && ++failures < Tries)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;  // the file shrank meanwhile: what is left reads as missing
        done += static_cast<std::size_t>(got);
        failures = 0;
    }
    content.resize(done);
    return 0;
}

Opened_Image Open_Block_Device(Descriptor& file, unsigned device_major, const std::string& path,
                               Image_Format format, const Image_Host& host) {
    const bool floppy = device_major == platform::Floppy_Major;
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
                                    std::to_string(device_major));
        }
        // libdsk opens the drive itself, always by its absolute path and explicit driver.
        std::string resolved;
        if (const int error = host.Files.Absolute_Path(path, resolved))
            return Refuse(path, path + ": cannot be opened" + Because(error));
        host.Files.Close(file.Release());
        Sectors_Result drive = images::Open_Floppy(host.Libdsk, resolved, path);
        if (!drive.Map)
            return Refuse(path, drive.Error);
        image.Recorded_Format = Image_Format::Floppy;
        image.Sectors = std::move(drive.Map);
        image.Libdsk_Said = std::move(drive.Said);
        return image;
    }
    if (format != Image_Format::Raw) {
        return Refuse(path, path + ": expected " + Format_Description(format) +
                                " in a file, but this is a block device");
    }
    uint64_t bytes = 0;
    if (const int error = host.Files.Device_Bytes(file.Fd, bytes))
        return Refuse(path, path + ": cannot tell the size of this device" + Because(error));
    if (bytes < Block_Bytes)
        return Refuse(path,
                      path + ": the device holds no block (" + std::to_string(bytes) + " bytes)");
    image.Bytes = images::Bytes_Read_As_Asked(file.Release(), bytes, {}, host.Reads);
    return image;
}

Opened_Image Open_File(Descriptor& file, uint64_t size, const std::string& path,
                       Image_Format format, const Image_Host& host) {
    const bool whole_blocks = size > 0 && size % Block_Bytes == 0;
    std::vector<uint8_t> content;
    // A flux image is read whole once its format is told: room for all of it now, so that
    // its first bytes are not moved (and held twice) when the rest comes.
    if (!whole_blocks)
        content.reserve(static_cast<std::size_t>(std::min(size, images::Largest_Flux_Bytes)));
    std::unique_ptr<Image_Bytes> bytes;
    // The errno of a header that did not read whole.
    int unread = Read_Content(
        host.Reads, file.Fd, std::min(size, whole_blocks ? Header_Bytes : Max_Read_Bytes), content);
    if (unread != 0) {
        if (!whole_blocks)
            return Refuse(path, path + ": cannot be read" + Because(unread));
        // A sector of the header that does not read is a raw image's damage like any other:
        // the raw reader tells its format from the sectors that read (zeros for the rest),
        // and then holds the image, reading it as it is asked for.
        bytes = images::Bytes_Read_As_Asked(file.Release(), size, {}, host.Reads);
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
        if (found.Format == Image_Format::Automatic)
            return Refuse(path, path + ": " + Unknown_Format_Text(size));
    }
    const Format_Row& row = Row_Of(found.Format);
    Opened_Image image;
    image.Path = path;
    const bool raw = row.What == Holds::Blocks || found.Also_Raw;
    if (row.What == Holds::Blocks && (size == 0 || size % Block_Bytes != 0)) {
        return Refuse(path, path +
                                ": a raw image must be a whole number of 512-byte blocks (a "
                                "PC floppy's 327680 bytes), this file has " +
                                std::to_string(size));
    }
    if (!row.Refusal.empty())
        return Refuse(path, path + ": " + std::string(row.Refusal));

    if (row.What != Holds::Blocks) {
        // An opener needs every byte of the image: one that does not read leaves only the raw
        // reading, if the file may be raw.
        // A flux image is larger than any volume: its row says how large one may be.
        const uint64_t limit = std::min(size, std::max(Max_Read_Bytes, row.Largest_Bytes));
        if (unread == 0 && content.size() < limit)
            unread = Read_Content(host.Reads, file.Fd, limit, content);
        if (unread != 0 && !raw)
            return Refuse(path, path + ": cannot be read" + Because(unread));
        if (unread == 0) {
            const Format_File whole{
                path, content, size,
                images::Carries_Signature(found.Format, content.data(), content.size()), host};
            Sectors_Result sectors =
                row.Open != nullptr
                    ? row.Open(row, whole)
                    : Sectors_Result{
                          nullptr, path + ": expected " + row.Description + " in a file", {}, {}};
            if (sectors.Map) {
                image.Recorded_Format = found.Format;
                image.Sectors = std::move(sectors.Map);
                image.Libdsk_Said = std::move(sectors.Said);
                image.Notes = std::move(sectors.Notes);
            } else if (!raw) {
                return Refuse(path, sectors.Error);
            }
        }
    }
    if (raw && bytes) {
        image.Bytes = std::move(bytes);
    } else if (raw) {
        content.resize(std::min<std::size_t>(content.size(), Header_Bytes));
        image.Bytes =
            images::Bytes_Read_As_Asked(file.Release(), size, std::move(content), host.Reads);
    }
    return image;
}

// A directory is an image only as a set of KryoFlux stream files.
Opened_Image Open_Directory(const std::string& path, Image_Format format, const Image_Host& host) {
    if (format != Image_Format::Automatic && format != Image_Format::Kryoflux)
        return Refuse(path, path + ": is a directory, not a disk image");
    Sectors_Result set = images::Open_Kryoflux_Directory(Row_Of(Image_Format::Kryoflux), path, host,
                                                         format == Image_Format::Kryoflux);
    if (!set.Map)
        return Refuse(path, set.Error);
    Opened_Image image;
    image.Path = path;
    image.Recorded_Format = Image_Format::Kryoflux;
    image.Sectors = std::move(set.Map);
    image.Notes = std::move(set.Notes);
    return image;
}

}  // namespace

Opened_Image Open_Image(const std::string& path, Image_Format format, const Image_Host& host) {
    if (path.empty())
        return Refuse(path, "no disk image named");
    platform::Image_File opened;
    const int error = host.Files.Open(path, opened);
    Descriptor file{host.Files, opened.Fd};
    if (error != 0 && opened.Fd < 0) {
        if (error == ENOENT)
            return Refuse(path, path + ": no such file");
        return Refuse(path, path + ": cannot be opened" + Because(error));
    }
    if (error != 0)
        return Refuse(path, path + ": cannot be read" + Because(error));
    switch (opened.Kind) {
        case Image_File_Kind::Directory:
            return Open_Directory(path, format, host);
        case Image_File_Kind::Block_Device:
            return Open_Block_Device(file, opened.Major, path, format, host);
        case Image_File_Kind::Other:
            return Refuse(path,
                          path + ": is neither a file nor a block device, so not a disk image");
        case Image_File_Kind::File:
            break;
    }
    if (format == Image_Format::Floppy)
        return Refuse(path, path + ": expected a floppy drive, but this is a file");
    return Open_File(file, opened.Bytes, path, format, host);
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
        readings.push_back({true, Block_Order::Alternating, image.Sectors->Geometry().Layout});
    if (image.Bytes) {
        for (Block_Order o : Orders_To_Try(image.Bytes->Size(), image.Device, image.Path))
            readings.push_back({false, o});
    }
    return readings;
}

int32_t Medium_Blocks(const Opened_Image& image, const Reading& reading) {
    if (reading.Recorded)
        return image.Sectors ? Medium_Blocks(image.Sectors->Geometry()) : 0;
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

}  // namespace image
