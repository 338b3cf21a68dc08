#include "image/open_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/image_readers.h"

// Format facts and the reasons behind the choices here: image-formats-notes.md.

namespace image {

namespace {

using images::Header_Bytes;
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

// The first bytes of the file, up to limit, after those content holds already; 0, or the
// errno of a read that failed. A read that fails is tried three times, as the block reader
// tries a sector, before it counts.
int Read_Content(platform::Image_Reads& reads, int fd, uint64_t limit,
                 std::vector<uint8_t>& content) {
    constexpr int Tries = 3;
    std::size_t done = content.size();
    content.resize(std::max<std::size_t>(done, static_cast<std::size_t>(limit)));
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

// Where an image's bytes are: a file on an open descriptor, read as they are asked for, or
// all of them in memory (an image a container held).
struct Source {
    std::string Name;        // what messages call it
    std::string Order_Name;  // whose ending hints at the usual block order, when not Name's
    uint64_t Size = 0;
    std::vector<uint8_t> Content;  // the first bytes read, or all of them in memory
    Descriptor* File = nullptr;    // none: in memory
};

// The image after a header (2IMG), read as a raw image from where the header puts it, in the
// order the header says first.
Opened_Image Open_Framed(Source& source, const Format_Row& row, const Image_Host& host,
                         Opened_Image image) {
    const std::string& path = source.Name;
    std::vector<uint8_t>& content = source.Content;
    Framed_Image framed = row.Frame(content.data(), content.size(), source.Size);
    if (!framed.Error.empty())
        return Refuse(path, path + ": " + framed.Error);
    image.Header = std::move(framed.Header);
    if (framed.Inner != Image_Format::Raw) {
        // The data is a file of the inner format, whose opener gets it whole.
        if (source.File && content.size() < framed.Offset + framed.Bytes) {
            if (const int error = Read_Content(host.Reads, source.File->Fd,
                                               framed.Offset + framed.Bytes, content))
                return Refuse(path, path + ": cannot be read" + Because(error));
        }
        // (What a file lost after it was opened is not there.)
        if (content.size() < framed.Offset + framed.Bytes)
            return Refuse(path, path + ": cannot be read (it is shorter than when opened)");
        const Format_Row& inner = Row_Of(framed.Inner);
        std::vector<uint8_t> data(
            content.begin() + static_cast<std::ptrdiff_t>(framed.Offset),
            content.begin() + static_cast<std::ptrdiff_t>(framed.Offset + framed.Bytes));
        Sectors_Result sectors = inner.Open(inner, {path, data, framed.Bytes, true, host});
        if (!sectors.Map)
            return Refuse(path, sectors.Error);
        image.Recorded_Format = framed.Inner;
        image.Sectors = std::move(sectors.Map);
        if (!source.File)
            image.Expanded = std::move(content);
        return image;
    }
    if (framed.Bytes % Block_Bytes != 0) {
        return Refuse(path, path + ": " + row.Description +
                                " whose disk is not a whole number of 512-byte blocks (its "
                                "header gives it " +
                                std::to_string(framed.Bytes) + " bytes)");
    }
    image.Order_Name = framed.Order_Name;
    const auto at = [&](uint64_t offset) {
        return content.begin() +
               static_cast<std::ptrdiff_t>(std::min<uint64_t>(offset, content.size()));
    };
    std::vector<uint8_t> start(at(framed.Offset), at(framed.Offset + framed.Bytes));
    image.Bytes = source.File
                      ? images::Bytes_Read_As_Asked(source.File->Release(), framed.Bytes,
                                                    std::move(start), host.Reads, framed.Offset)
                      : images::Bytes_Read_As_Asked(-1, framed.Bytes, std::move(start));
    return image;
}

// The image from its first bytes on: its format told (or as given), then the opener of its
// row, or the raw reader, or both. bytes: the raw reader made already of a file whose first
// bytes did not all read (unread, their errno).
Opened_Image Open_Content(Source& source, Image_Format format, const Image_Host& host,
                          std::unique_ptr<Image_Bytes> bytes, int unread) {
    const std::string& path = source.Name;
    const uint64_t size = source.Size;
    std::vector<uint8_t>& content = source.Content;
    images::Detection found{format, false};
    if (format == Image_Format::Automatic) {
        found = images::Detect_Format(content.data(), content.size(), size);
        if (found.Format == Image_Format::Automatic)
            return Refuse(path, path + ": " + Unknown_Format_Text(size));
    }
    const Format_Row& row = Row_Of(found.Format);
    Opened_Image image;
    image.Path = path;
    image.Order_Name = source.Order_Name;
    const bool raw = row.What == Holds::Blocks || found.Also_Raw;
    if (row.What == Holds::Blocks && (size == 0 || size % Block_Bytes != 0)) {
        return Refuse(path, path +
                                ": a raw image must be a whole number of 512-byte blocks (a "
                                "PC floppy's 327680 bytes), this file has " +
                                std::to_string(size));
    }
    if (!row.Refusal.empty())
        return Refuse(path, path + ": " + std::string(row.Refusal));
    if (row.What == Holds::Framed)
        return Open_Framed(source, row, host, std::move(image));

    if (row.What != Holds::Blocks) {
        // An opener needs every byte of the image: one that does not read leaves only the raw
        // reading, if the file may be raw.
        // A flux image is larger than any volume: its row says how large one may be.
        const uint64_t limit = std::min(size, std::max(Max_Read_Bytes, row.Largest_Bytes));
        if (source.File && unread == 0 && content.size() < limit)
            unread = Read_Content(host.Reads, source.File->Fd, limit, content);
        if (unread != 0 && !raw)
            return Refuse(path, path + ": cannot be read" + Because(unread));
        // get-all marks an image a container held by its bytes, which the opener of a flux
        // or bitstream image takes: a copy stays for the mark.
        if (unread == 0 && !source.File && !raw &&
            (row.What == Holds::Flux || row.What == Holds::Bitstream))
            image.Expanded = content;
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
    } else if (raw && source.File) {
        content.resize(std::min<std::size_t>(content.size(), Header_Bytes));
        image.Bytes = images::Bytes_Read_As_Asked(source.File->Release(), size, std::move(content),
                                                  host.Reads);
    } else if (raw) {
        image.Bytes = images::Bytes_Read_As_Asked(-1, size, std::move(content));
    } else if (!source.File && image.Expanded.empty()) {
        image.Expanded = std::move(content);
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

// What a container held, opened as a file of its own would be; path names the container.
Opened_Image Open_Expanded(images::Expanded expanded, const Container_Row& row, Image_Format format,
                           const Image_Host& host) {
    Source source{expanded.Name, expanded.Order_Name, expanded.Bytes.size(),
                  std::move(expanded.Bytes)};
    Opened_Image image = Open_Content(source, format, host, nullptr, 0);
    image.Container = row.Description;
    image.Member = std::move(expanded.Member);
    return image;
}

Opened_Image Open_File(Descriptor& file, uint64_t size, const std::string& path,
                       const Image_Options& options, const Image_Host& host) {
    const bool whole_blocks = size > 0 && size % Block_Bytes == 0;
    Source source{path, {}, size, {}, &file};
    std::vector<uint8_t>& content = source.Content;
    // A flux image is read whole once its format is told: room for all of it now, so that
    // its first bytes are not moved (and held twice) when the rest comes.
    if (!whole_blocks)
        content.reserve(static_cast<std::size_t>(std::min(size, images::Largest_Flux_Bytes)));
    std::unique_ptr<Image_Bytes> bytes;
    // The errno of a header that did not read whole.
    int unread = Read_Content(host.Reads, file.Fd, std::min(size, Header_Bytes), content);
    // A signature of a few bytes may begin a raw image's boot block by chance: a file of
    // whole blocks that libarchive reads nothing of is taken for an image after all.
    if (const Container_Row* row =
            unread == 0 ? Container_Of(content.data(), content.size()) : nullptr) {
        images::Expanded expanded =
            images::Expand_Container(*row, file.Fd, size, path, options.Member, host);
        if (expanded.Error.empty())
            return Open_Expanded(std::move(expanded), *row, options.Format, host);
        if (!expanded.Unread || !whole_blocks)
            return Refuse(path, expanded.Error);
    }
    if (options.Member) {
        return Refuse(path, path +
                                ": --member names a file in an archive (zip, tar and the "
                                "like), and this is none");
    }
    if (unread == 0 && !whole_blocks)
        unread = Read_Content(host.Reads, file.Fd, std::min(size, Max_Read_Bytes), content);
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
    return Open_Content(source, options.Format, host, std::move(bytes), unread);
}

}  // namespace

Opened_Image Open_Image(const std::string& path, Image_Format format, const Image_Host& host) {
    Image_Options options;
    options.Format = format;
    return Open_Image(path, options, host);
}

Opened_Image Open_Image(const std::string& path, const Image_Options& options,
                        const Image_Host& host) {
    const Image_Format format = options.Format;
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
            if (options.Member)
                return Refuse(path, path +
                                        ": --member names a file in an archive, and this is "
                                        "a device");
            return Open_Block_Device(file, opened.Major, path, format, host);
        case Image_File_Kind::Other:
            return Refuse(path,
                          path + ": is neither a file nor a block device, so not a disk image");
        case Image_File_Kind::File:
            break;
    }
    if (format == Image_Format::Floppy)
        return Refuse(path, path + ": expected a floppy drive, but this is a file");
    return Open_File(file, opened.Bytes, path, options, host);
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
        for (Block_Order o :
             Orders_To_Try(image.Bytes->Size(), image.Device,
                           image.Order_Name.empty() ? image.Path : image.Order_Name))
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
