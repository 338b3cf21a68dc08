// The libdsk side of the image readers: every format but raw, and real floppy drives.
// Facts about libdsk that shaped this file are in image-formats-notes.md.

#include <fcntl.h>
#include <libdsk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>  // libdsk.h uses size_t without including anything
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/disk/image_readers.h"
#include "platform/disk/libdsk_leftovers.h"

namespace platform::images {

namespace {

// libdsk errors as BIOS status bytes. Anything not listed is a controller failure (20h).
struct Error_Status {
    dsk_err_t Error;
    uint8_t Status;
};
constexpr Error_Status Error_Table[] = {
    {DSK_ERR_NOADDR, BIOS_Status::Address_Mark_Not_Found},  // 02h
    {DSK_ERR_NODATA, BIOS_Status::Sector_Not_Found},        // 04h
    {DSK_ERR_DATAERR, BIOS_Status::Crc_Error},              // 10h
    {DSK_ERR_SEEKFAIL, BIOS_Status::Seek_Failure},          // 40h
    {DSK_ERR_NOTRDY, BIOS_Status::Not_Ready},               // 80h
};

uint8_t Status_Of(dsk_err_t error) {
    if (error == DSK_ERR_OK)
        return BIOS_Status::Success;
    for (const Error_Status& e : Error_Table) {
        if (e.Error == error)
            return e.Status;
    }
    return BIOS_Status::Controller_Failure;
}

// Images of every format are larger than the disk they hold by little (headers, track
// records, comments); anything far larger is not one of ours and is not copied.
constexpr uint64_t Max_Image_Bytes = 8 * 1024 * 1024;

// Formats with no track records to check, whose size is their geometry: the size libdsk
// writes for this disk (measured with dsktrans -format ibm320).
struct Fixed_Size {
    Image_Format Format;
    uint64_t Bytes;
};
constexpr Fixed_Size Fixed_Sizes[] = {
    {Image_Format::Ydsk, 128 + Raw_Image_Bytes},  // a 128-byte header, the sectors in raw order
    {Image_Format::Nanowasp, 409600},             // 2 sides of 40 tracks of 10 sectors of 512 bytes
};

const char* Driver_Name(Image_Format format) {
    switch (format) {
        case Image_Format::Imd:
            return "imd";
        case Image_Format::Teledisk:
            return "tele";
        case Image_Format::Dsk:
            return "dsk";
        case Image_Format::Edsk:
            return "edsk";
        case Image_Format::Copyqm:
            return "copyqm";
        case Image_Format::Ldbs:
            return "ldbs";
        case Image_Format::Qrst:
            return "qrst";
        case Image_Format::Ydsk:
            return "ydsk";
        case Image_Format::Apridisk:
            return "apridisk";
        case Image_Format::Jv3:
            return "jv3";
        case Image_Format::Nanowasp:
            return "nanowasp";
        case Image_Format::Sap:
            return "sap";
        case Image_Format::Floppy:
            return "floppy";
        case Image_Format::Automatic:
        case Image_Format::Raw:
        case Image_Format::Cfi:
        case Image_Format::Myz80:
        case Image_Format::Simh:
            break;
    }
    return nullptr;
}

// system_error: errno as the failing call left it (0 before the call). dsk_strerror of a
// system error is strerror(errno), which is stale by the time it is asked.
std::string Libdsk_Text(dsk_err_t error, int system_error) {
    const std::string text = "libdsk error " + std::to_string(error) + ": ";
    if (error != DSK_ERR_SYSERR)
        return text + dsk_strerror(error);
    if (system_error != 0)
        return text + std::strerror(system_error);
    // libdsk's readers give this for a read cut short by the end of the file.
    return text +
           "a read of the image failed with no error from the system, as one does "
           "where the image ends early";
}

DSK_GEOMETRY Fixed_Geometry() {
    DSK_GEOMETRY geometry{};
    dg_stdformat(&geometry, FMT_320K, nullptr, nullptr);
    return geometry;
}

class Libdsk_Image : public Disk_Source {
  public:
    explicit Libdsk_Image(DSK_PDRIVER driver) : Driver_(driver), Geometry_(Fixed_Geometry()) {}
    ~Libdsk_Image() override { dsk_close(&Driver_); }
    Libdsk_Image(const Libdsk_Image&) = delete;
    Libdsk_Image& operator=(const Libdsk_Image&) = delete;

    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) override {
        // The caller has checked the address: libdsk's drivers do not all check it.
        return Status_Of(dsk_pread(Driver_, &Geometry_, buffer, static_cast<dsk_pcyl_t>(cylinder),
                                   static_cast<dsk_phead_t>(head),
                                   static_cast<dsk_psect_t>(sector)));
    }

    DSK_PDRIVER Driver() const { return Driver_; }
    const DSK_GEOMETRY& Libdsk_Geometry() const { return Geometry_; }

  private:
    DSK_PDRIVER Driver_;
    DSK_GEOMETRY Geometry_;
};

// What the sector IDs of one track say about the disk's geometry.
struct Track_Ids {
    dsk_err_t Error = DSK_ERR_OK;
    unsigned Count = 0;
    int Bad_Sector = -1;       // an ID outside 1 to 8 (first found), else -1
    std::size_t Bad_Size = 0;  // a sector size other than 512 (first found), else 0
};

Track_Ids Read_Track_Ids(const Libdsk_Image& image, int cylinder, int head) {
    Track_Ids result;
    DSK_FORMAT* ids = nullptr;
    dsk_psect_t count = 0;
    result.Error =
        dsk_ptrackids(image.Driver(), &image.Libdsk_Geometry(), static_cast<dsk_pcyl_t>(cylinder),
                      static_cast<dsk_phead_t>(head), &count, &ids);
    if (result.Error == DSK_ERR_OK && ids != nullptr) {
        result.Count = count;
        for (dsk_psect_t i = 0; i < count; ++i) {
            const DSK_FORMAT& id = ids[i];
            if (result.Bad_Sector < 0 &&
                (id.fmt_sector < 1 || id.fmt_sector > Disk_Sectors_Per_Track)) {
                result.Bad_Sector = static_cast<int>(id.fmt_sector);
            }
            if (result.Bad_Size == 0 && id.fmt_secsize != Sector_Bytes) {
                result.Bad_Size = id.fmt_secsize;
            }
        }
    }
    if (ids != nullptr)
        dsk_free(ids);
    return result;
}

std::string Where(int cylinder, int head) {
    return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

// Whether the disk is 2 sides of 40 tracks of sectors 1 to 8 of 512 bytes, judged from the
// sector IDs of its tracks; an empty text when it is. A track that is missing or short is
// damage the reads will report, not another geometry. cylinders: how many cylinders to
// look at (a real drive is slow to read IDs, and one of 40 tracks cannot seek to 40).
std::string Check_Geometry(const Libdsk_Image& image, int cylinders) {
    unsigned side_sectors[Disk_Heads] = {0, 0};
    for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (int head = 0; head < Disk_Heads; ++head) {
            const Track_Ids track = Read_Track_Ids(image, cylinder, head);
            if (track.Error == DSK_ERR_NOTIMPL)
                return {};
            if (track.Error != DSK_ERR_OK)
                continue;
            if (cylinder >= Disk_Tracks && track.Count > 0) {
                return "has a track at " + Where(cylinder, head) +
                       ", so more than 40 tracks a side";
            }
            if (track.Bad_Size != 0) {
                return "has sectors of " + std::to_string(track.Bad_Size) + " bytes on " +
                       Where(cylinder, head);
            }
            if (track.Bad_Sector >= 0) {
                return "has sector " + std::to_string(track.Bad_Sector) + " on " +
                       Where(cylinder, head);
            }
            if (track.Count > Disk_Sectors_Per_Track) {
                return "has " + std::to_string(track.Count) + " sectors on " +
                       Where(cylinder, head);
            }
            side_sectors[head] += track.Count;
        }
    }
    if (side_sectors[0] + side_sectors[1] == 0)
        return "holds no sectors";
    if (side_sectors[1] == 0)
        return "has nothing on side 1 (a single-sided disk)";
    if (side_sectors[0] == 0)
        return "has nothing on side 0";
    return {};
}

Sectors_Result Refused(std::string line) {
    Sectors_Result result;
    result.Error = std::move(line);
    return result;
}

const std::string Expected = "expected 2 sides of 40 tracks of 8 sectors of 512 bytes, but ";

// Closes a descriptor and removes a file when the scope ends.
struct Temporary_File {
    std::string Path;
    int Fd = -1;
    ~Temporary_File() {
        if (Fd >= 0)
            ::close(Fd);
        if (!Path.empty())
            ::unlink(Path.c_str());
    }
};

// Writes the content into a new private file; false with errno set on failure.
bool Copy_Into(const std::vector<uint8_t>& content, int to) {
    for (std::size_t put = 0; put < content.size();) {
        const ssize_t n = ::write(to, content.data() + put, content.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        put += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Temporary_Directory() {
    std::error_code error;
    std::filesystem::path dir = std::filesystem::temp_directory_path(error);
    if (error || !dir.is_absolute())
        return "/tmp";
    return dir.string();
}

}  // namespace

Sectors_Result Open_Libdsk_Image(const std::vector<uint8_t>& content, uint64_t size,
                                 Image_Format format, bool signed_file, const std::string& name) {
    const std::string what = Format_Description(format);
    if (Driver_Name(format) == nullptr)
        return Refused(name + ": " + what + " is not read through libdsk");
    if (size > Max_Image_Bytes) {
        return Refused(name + ": expected " + what + " of a 320K disk, but the file has " +
                       std::to_string(size) + " bytes");
    }
    for (const Fixed_Size& fixed : Fixed_Sizes) {
        if (fixed.Format == format && size != fixed.Bytes) {
            return Refused(name + ": expected " + what + " of " + std::to_string(fixed.Bytes) +
                           " bytes (2 sides of 40 tracks of 8 sectors of 512 bytes), "
                           "but the file has " +
                           std::to_string(size));
        }
    }

    if (format == Image_Format::Imd && !Imd_Header_Ends(content)) {
        if (!signed_file)
            return Refused(name + ": expected " + what + ", but this file is not one");
        return Refused(name + ": expected " + what +
                       ", but this one is damaged (its header has no end: no 1Ah byte)");
    }

    // libdsk opens image files read-write and some drivers write on close (LDBS rewrites its
    // directory), so it only ever sees a private copy, removed as soon as it is open.
    Temporary_File copy;
    copy.Path = Temporary_Directory() + "/psconv-image-XXXXXX";
    copy.Fd = ::mkstemp(copy.Path.data());
    if (copy.Fd < 0) {
        copy.Path.clear();
        return Refused(name + ": cannot make a private copy to read (" +
                       std::string(std::strerror(errno)) + ")");
    }
    if (!Copy_Into(content, copy.Fd)) {
        return Refused(name + ": cannot be read (" + std::string(std::strerror(errno)) + ")");
    }

    struct stat copied {};
    ::fstat(copy.Fd, &copied);
    ::close(copy.Fd);
    copy.Fd = -1;

    Sectors_Result result;
    const std::vector<int> before = Descriptors_On(copied.st_dev, copied.st_ino, {});
    Captured_Complaints complaints;
    // libdsk reads its settings files on first use, which leaves errno set: that is done
    // first, so that errno after the open is the open's.
    Fixed_Geometry();
    errno = 0;
    DSK_PDRIVER driver = nullptr;
    const dsk_err_t error = dsk_open(&driver, copy.Path.c_str(), Driver_Name(format), nullptr);
    const int system_error = errno;
    if (error != DSK_ERR_OK) {
        Close_Left_Open(copied.st_dev, copied.st_ino, before);
        const std::vector<std::string> said = complaints.Lines();
        if (error == DSK_ERR_NOTME && !signed_file)
            return Refused(name + ": expected " + what + ", but this file is not one" +
                           Said_Apart(said));
        return Refused(name + ": expected " + what + ", but this one is damaged (" +
                       Libdsk_Text(error, system_error) + Said(said) + ")");
    }
    auto image = std::make_unique<Libdsk_Image>(driver);
    const std::string wrong = Check_Geometry(*image, Disk_Tracks + 1);
    result.Said = complaints.Lines();
    if (!wrong.empty()) {
        return Refused(name + ": " + Expected + "this " + what + " " + wrong +
                       Said_Apart(result.Said));
    }
    result.Source = std::move(image);
    return result;
}

Sectors_Result Open_Floppy(const std::string& device, const std::string& name) {
    Sectors_Result result;
    Captured_Complaints complaints;
    Fixed_Geometry();
    errno = 0;
    DSK_PDRIVER driver = nullptr;
    const dsk_err_t error = dsk_open(&driver, device.c_str(), "floppy", nullptr);
    const int system_error = errno;
    if (error != DSK_ERR_OK) {
        return Refused(name + ": expected a floppy drive, but libdsk cannot open it (" +
                       Libdsk_Text(error, system_error) + Said(complaints.Lines()) + ")");
    }
    // One try of the block reader is one read of the drive: libdsk itself does not retry.
    dsk_set_retry(driver, 1);
    auto image = std::make_unique<Libdsk_Image>(driver);
    const std::string wrong = Check_Geometry(*image, 1);
    result.Said = complaints.Lines();
    if (!wrong.empty())
        return Refused(name + ": " + Expected + "the disk " + wrong + Said_Apart(result.Said));
    result.Source = std::move(image);
    return result;
}

}  // namespace platform::images
