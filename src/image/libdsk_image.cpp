// The libdsk side of the image readers: every format but raw, and real floppy drives, through
// the platform's libdsk (platform/disk/libdsk_disk.h). What is checked here, and why: the
// facts about libdsk in image-formats-notes.md.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "image/copyqm_header.h"
#include "image/image_readers.h"

namespace image::images {

namespace {

// Images of every format are larger than the disk they hold by little (headers, track
// records, comments); anything far larger is not one of ours and is not copied.
constexpr uint64_t Max_Image_Bytes = 8 * 1024 * 1024;

// The sectors of a disk libdsk reads, as the PC floppy's.
class Libdsk_Image : public Sector_Map {
  public:
    explicit Libdsk_Image(std::unique_ptr<platform::Libdsk_Disk> disk) : Disk_(std::move(disk)) {}

    Medium_Geometry Geometry() const override { return Pc_Floppy_Medium; }
    Sector_Record Read(const Sector_Address& at, std::span<uint8_t> buffer) override {
        // libdsk's drivers do not all check the address (the raw driver gives sector 9 as the
        // next track's sector 1), so it is checked here.
        const Medium_Geometry g = Pc_Floppy_Medium;
        if (at.Cylinder < 0 || at.Cylinder >= g.Cylinders || at.Head < 0 || at.Head >= g.Heads ||
            at.Sector < g.First_Sector || at.Sector >= g.First_Sector + g.Sectors ||
            buffer.size() != static_cast<std::size_t>(g.Sector_Bytes)) {
            std::memset(buffer.data(), 0, buffer.size());
            return Record_Of_Read(BIOS_Status::Sector_Not_Found, g.Sector_Bytes);
        }
        return Record_Of_Read(Disk_->Read(at.Cylinder, at.Head, at.Sector, buffer.data()),
                              g.Sector_Bytes);
    }

    platform::Libdsk_Disk& Disk() const { return *Disk_; }

  private:
    std::unique_ptr<platform::Libdsk_Disk> Disk_;
};

std::string Where(int cylinder, int head) {
    return "cylinder " + std::to_string(cylinder) + " head " + std::to_string(head);
}

// Whether the disk is 2 sides of 40 tracks of sectors 1 to 8 of 512 bytes, judged from the
// sector IDs of its tracks; an empty text when it is. A track that is missing or short is
// damage the reads will report, not another geometry. cylinders: how many cylinders to
// look at (a real drive is slow to read IDs, and one of 40 tracks cannot seek to 40).
std::string Check_Geometry(platform::Libdsk_Disk& disk, int cylinders) {
    unsigned side_sectors[Disk_Heads] = {0, 0};
    std::vector<platform::Libdsk_Id> ids;
    for (int cylinder = 0; cylinder < cylinders; ++cylinder) {
        for (int head = 0; head < Disk_Heads; ++head) {
            const platform::Ids_Listed listed = disk.Track_Ids(cylinder, head, ids);
            if (listed == platform::Ids_Listed::Not_Implemented)
                return {};
            if (listed != platform::Ids_Listed::Listed)
                continue;
            if (cylinder >= Disk_Tracks && !ids.empty()) {
                return "has a track at " + Where(cylinder, head) +
                       ", so more than 40 tracks a side";
            }
            const auto bad_size = std::find_if(ids.begin(), ids.end(), [](const auto& id) {
                return id.Bytes != static_cast<std::size_t>(Sector_Bytes);
            });
            if (bad_size != ids.end()) {
                return "has sectors of " + std::to_string(bad_size->Bytes) + " bytes on " +
                       Where(cylinder, head);
            }
            const auto bad_id = std::find_if(ids.begin(), ids.end(), [](const auto& id) {
                return id.Sector < 1 || id.Sector > Disk_Sectors_Per_Track;
            });
            if (bad_id != ids.end()) {
                return "has sector " + std::to_string(bad_id->Sector) + " on " +
                       Where(cylinder, head);
            }
            if (ids.size() > static_cast<std::size_t>(Disk_Sectors_Per_Track)) {
                return "has " + std::to_string(ids.size()) + " sectors on " + Where(cylinder, head);
            }
            side_sectors[head] += static_cast<unsigned>(ids.size());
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

const std::string Expected = "expected 2 sides of 40 tracks of 8 sectors of 512 bytes, but ";

// "; libdsk says: ...", each line, to end a refusal's parentheses.
std::string Said(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& line : lines)
        said += "; libdsk says: " + line;
    return said;
}

// The same in parentheses of their own, after a refusal that has none.
std::string Said_Apart(const std::vector<std::string>& lines) {
    const std::string said = Said(lines);
    return said.empty() ? said : " (" + said.substr(2) + ")";
}

// Whether an ImageDisk file's header, a text up to a 1Ah byte, ends. libdsk's reader keeps
// the text it has read, never freed, when the end does not come; such a file is not one it
// can read, so it is never given it.
bool Imd_Header_Ends(const std::vector<uint8_t>& content) {
    return std::find(content.begin(), content.end(), uint8_t{0x1A}) != content.end();
}

}  // namespace

Sectors_Result Open_Libdsk(const Format_Row& row, const Format_File& file) {
    const std::string& name = file.Name;
    const std::string what = row.Description;
    if (row.Libdsk_Driver == nullptr)
        return No_Sectors(name + ": " + what + " is not read through libdsk");
    if (file.Size > Max_Image_Bytes) {
        return No_Sectors(name + ": expected " + what + " of a 320K disk, but the file has " +
                          std::to_string(file.Size) + " bytes");
    }
    // A format with no track records to check has its size for its geometry.
    if (row.Fixed_Bytes != 0 && file.Size != row.Fixed_Bytes) {
        return No_Sectors(name + ": expected " + what + " of " + std::to_string(row.Fixed_Bytes) +
                          " bytes (2 sides of 40 tracks of 8 sectors of 512 bytes), "
                          "but the file has " +
                          std::to_string(file.Size));
    }
    if (row.Format == Image_Format::Imd && !Imd_Header_Ends(file.Content)) {
        if (!file.Signed)
            return No_Sectors(name + ": expected " + what + ", but this file is not one");
        return No_Sectors(name + ": expected " + what +
                          ", but this one is damaged (its header has no end: no 1Ah byte)");
    }
    if (row.Format == Image_Format::Copyqm && file.Signed) {
        if (const std::string fault = Copyqm_Fault(file.Content); !fault.empty())
            return No_Sectors(name + ": expected " + what + ", but this one is damaged (" + fault +
                              ")");
    }

    platform::Captured_Complaints complaints;
    platform::Libdsk_Open opened = file.Host.Libdsk.Open_Copy(file.Content, row.Libdsk_Driver);
    if (opened.Copy_Error != 0) {
        const std::string why = std::strerror(opened.Copy_Error);
        return No_Sectors(name + (opened.Copy_Made
                                      ? ": cannot be read (" + why + ")"
                                      : ": cannot make a private copy to read (" + why + ")"));
    }
    if (!opened.Disk) {
        const std::vector<std::string> said = complaints.Lines();
        if (opened.Not_Mine && !file.Signed)
            return No_Sectors(name + ": expected " + what + ", but this file is not one" +
                              Said_Apart(said));
        return No_Sectors(name + ": expected " + what + ", but this one is damaged (" +
                          opened.Error + Said(said) + ")");
    }
    auto image = std::make_unique<Libdsk_Image>(std::move(opened.Disk));
    const std::string wrong = Check_Geometry(image->Disk(), Disk_Tracks + 1);
    Sectors_Result result;
    result.Said = complaints.Lines();
    if (!wrong.empty()) {
        // "this ImageDisk image": the description without its article.
        const std::string noun = what.substr(what.find(' ') + 1);
        return No_Sectors(name + ": " + Expected + "this " + noun + " " + wrong +
                          Said_Apart(result.Said));
    }
    result.Map = std::move(image);
    return result;
}

Sectors_Result Open_Floppy(platform::Libdsk& libdsk, const std::string& device,
                           const std::string& name) {
    platform::Captured_Complaints complaints;
    platform::Libdsk_Open opened =
        libdsk.Open_Drive(device, Row_Of(Image_Format::Floppy).Libdsk_Driver);
    if (!opened.Disk) {
        return No_Sectors(name + ": expected a floppy drive, but libdsk cannot open it (" +
                          opened.Error + Said(complaints.Lines()) + ")");
    }
    auto image = std::make_unique<Libdsk_Image>(std::move(opened.Disk));
    const std::string wrong = Check_Geometry(image->Disk(), 1);
    Sectors_Result result;
    result.Said = complaints.Lines();
    if (!wrong.empty())
        return No_Sectors(name + ": " + Expected + "the disk " + wrong + Said_Apart(result.Said));
    result.Map = std::move(image);
    return result;
}

}  // namespace image::images
