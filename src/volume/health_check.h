#pragma once

// The health of a volume: every block read once (with the block reader's three tries) and
// the directory looked over, as data that the commands then show as text, a map or JSON.
// What counts as a problem of the directory: p-system-volume-notes.md, "Health check".

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/sector_survey.h"
#include "volume/directory_copies.h"
#include "volume/layout.h"
#include "volume/recovery.h"
#include "volume/usage.h"
#include "volume/volume.h"

namespace volume {

enum class Problem_Kind : uint8_t {
    Outside_Volume,    // blocks before the file area or past the volume's end
    Reversed,          // End_Block before First_Block
    Overlap,           // shares blocks with entry Other, which comes before it
    Out_Of_Order,      // begins before entry Other, the one before it, begins
    Duplicate_Name,    // the same name as entry Other, which comes before it
    Bad_Last_Block,    // Last_Block_Bytes outside 1 to 512 in a file of one block or more
    Bad_Date,          // a date word that no calendar holds
    Count_Above_Room,  // File_Count above the 77 entries the directory holds, or negative
};
constexpr std::size_t Problem_Kinds = 8;

struct Directory_Problem {
    Problem_Kind Kind = Problem_Kind::Outside_Volume;
    uint16_t Entry = 0;  // 0 for the volume header
    uint16_t Other = 0;
};

struct Unreadable_Sector {
    int16_t Block = 0;
    Medium_Place Place;  // where on the medium: the floppy's sector, the Apple disk's two
    uint8_t BIOS_Status = 0;
    // Past the end of an image cut short: no sector that failed, a block the dump lacks.
    bool Beyond_Image = false;
    // The entries whose extent holds the block (more than one where extents overlap);
    // none for the boot blocks, the directory and free space (Usage.Owner says which).
    std::vector<uint16_t> Entries;
};

struct File_Health {
    uint16_t Entry = 0;
    std::vector<Block_Range> Unreadable;  // runs of its blocks that did not read
    bool Suspect = false;                 // a directory problem names it
    // The kinds of the problems that name it, each once, in the order the problems are
    // found: told in one pass over the problems, which a directory of noise has thousands of.
    std::array<Problem_Kind, Problem_Kinds> Kinds{};
    uint8_t Kinds_Named = 0;
    bool Damaged() const { return !Unreadable.empty(); }
    bool Sound() const { return !Damaged() && !Suspect; }
};

struct Health_Report {
    bool Directory_Read = false;
    uint8_t Directory_Status = 0;  // the BIOS status when the directory did not read
    int16_t Stored_File_Count = 0;
    Volume_Usage Usage;
    std::vector<Directory_Problem> Problems;
    std::vector<Unreadable_Sector> Unreadable;
    std::vector<File_Health> Files;  // entries 1 to File_Count, in directory order
    // The directory's copy in blocks 6 to 9, on a volume that keeps one.
    Directory_Copies Copies;
    // What can be recovered of files no live entry holds.
    Recovery_Scan Recovery;
    // How each sector of the medium was read (medium_health.h); none for a volume file.
    image::Sector_Survey Sectors;

    bool Sound() const {
        return Directory_Read && Problems.empty() && Unreadable.empty() && Copies.Alike();
    }
};

// Reads the directory, then every block of the volume in the drive once, then looks for
// what can be recovered: past the live files of a sound directory, or in the whole volume.
Health_Report Check_Volume(Volume& v, bool directory_sound = true);

struct Opened_Volume;
// The same of the volume the commands opened into the drive, with how each sector of its
// medium was read.
Health_Report Check_Volume(Volume& v, const Opened_Volume& opened);

}  // namespace volume
