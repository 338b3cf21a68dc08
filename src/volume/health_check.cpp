#include "volume/health_check.h"

#include <algorithm>
#include <cstring>

#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume/medium_health.h"
#include "volume/open_volume.h"
#include "volume/p_date.h"

namespace volume {

namespace {

constexpr int16_t Block_Bytes = 512;

void Find_Problems(const Volume& v, Health_Report& report) {
    const Volume_Layout& layout = report.Usage.Layout;
    auto add = [&](Problem_Kind kind, uint16_t entry, uint16_t other = 0) {
        report.Problems.push_back({kind, entry, other});
    };
    if (report.Stored_File_Count < 0 || report.Stored_File_Count > Directory_Buffer::Max_Files)
        add(Problem_Kind::Count_Above_Room, 0);
    const uint16_t count = File_Count(v);
    // The entry before, in the order of blocks the directory keeps, among those that have
    // blocks: a file of none has no place in that order.
    uint16_t previous = 0;
    for (uint16_t i = 1; i <= count; ++i) {
        const Directory_Entry e = Entry(v, i);
        const bool has_extent = e.End_Block > e.First_Block;
        if (e.End_Block < e.First_Block) {
            add(Problem_Kind::Reversed, i);
        } else if (has_extent &&
                   (e.First_Block < layout.First_File_Block || e.End_Block > layout.Blocks)) {
            add(Problem_Kind::Outside_Volume, i);
        }
        if (has_extent) {
            if (previous != 0 && e.First_Block < Entry(v, previous).First_Block)
                add(Problem_Kind::Out_Of_Order, i, previous);
            previous = i;
        }
        Block_Range mine;
        const bool has_blocks = Claimed_Range(v, i, mine);
        bool named_twice = e.File_Name.Length == 0;  // no name is no one's duplicate
        for (uint16_t j = 1; j < i; ++j) {
            Block_Range theirs;
            if (has_blocks && Claimed_Range(v, j, theirs) && mine.First <= theirs.Last &&
                theirs.First <= mine.Last)
                add(Problem_Kind::Overlap, i, j);
            // Named once, against the first entry of that name.
            if (!named_twice && Same_File_Name(e.File_Name.View(), Entry(v, j).File_Name.View())) {
                add(Problem_Kind::Duplicate_Name, i, j);
                named_twice = true;
            }
        }
        if (has_extent && (e.Last_Block_Bytes < 1 || e.Last_Block_Bytes > Block_Bytes))
            add(Problem_Kind::Bad_Last_Block, i);
        if (e.Date != 0 && !Decode_Date(e.Date))
            add(Problem_Kind::Bad_Date, i);
    }
}

// Both copies of the directory as the reading of every block finds them.
struct Directory_Blocks {
    Directory_Buffer Copy[2];
    uint8_t Status[2] = {0, 0};  // of the first block of each that did not read

    void Take(int block, const uint8_t* bytes, uint8_t status) {
        const int copy = (block - First) / Blocks;
        if (block < First || copy > 1)
            return;
        std::memcpy(Copy[copy].Bytes_ + (block - First) % Blocks * Block_Bytes, bytes, Block_Bytes);
        if (Status[copy] == 0)
            Status[copy] = status;
    }
    static constexpr int First = 2;
    static constexpr int Blocks = 4;
};

// Every block once, in order, through the block reader; the ones the recovery's scan looks
// at are kept for it.
void Read_Every_Block(Volume& v, Health_Report& report, Directory_Blocks& directory,
                      Kept_Blocks& kept, bool directory_sound) {
    Conversion_State& c = v.Conversion;
    c.Outcome = {};
    for (int b = 0; b < report.Usage.Layout.Blocks; ++b) {
        c.Current_Block = static_cast<int16_t>(b);
        Read_Block(v);
        directory.Take(b, c.In_Buffer,
                       v.Io_Error == 0 ? 0 : static_cast<uint8_t>(v.Disk.Disk_Status & 0xFF));
        if (Scanned_Block(report.Usage, directory_sound, b))
            kept.Keep(b, c.In_Buffer, v.Io_Error == 0);
        if (v.Io_Error == 0)
            continue;
        Unreadable_Sector sector;
        sector.Block = static_cast<int16_t>(b);
        sector.Place = Place_Of(report.Usage.Layout, sector.Block);
        sector.Beyond_Image = Beyond_Image(report.Usage.Layout, b);
        sector.BIOS_Status = static_cast<uint8_t>(v.Disk.Disk_Status & 0xFF);
        report.Unreadable.push_back(sector);
    }
    c.Outcome = {};
}

void Judge_Files(const Volume& v, Health_Report& report) {
    const uint16_t count = report.Directory_Read ? File_Count(v) : 0;
    for (uint16_t i = 1; i <= count; ++i) {
        File_Health file;
        file.Entry = i;
        Block_Range range;
        if (Claimed_Range(v, i, range)) {
            for (Unreadable_Sector& sector : report.Unreadable) {
                if (sector.Block < range.First || sector.Block > range.Last)
                    continue;
                sector.Entries.push_back(i);
                if (!file.Unreadable.empty() && file.Unreadable.back().Last == sector.Block - 1)
                    file.Unreadable.back().Last = sector.Block;
                else
                    file.Unreadable.push_back({sector.Block, sector.Block});
            }
        }
        report.Files.push_back(file);
    }
    for (const Directory_Problem& p : report.Problems) {
        for (const uint16_t entry : {p.Entry, p.Other}) {
            if (entry == 0 || entry > count)
                continue;
            File_Health& file = report.Files[entry - 1];
            file.Suspect = true;
            const auto named = file.Kinds.begin() + file.Kinds_Named;
            if (std::find(file.Kinds.begin(), named, p.Kind) == named)
                file.Kinds[file.Kinds_Named++] = p.Kind;
        }
    }
}

}  // namespace

Health_Report Check_Volume(Volume& v, bool directory_sound) {
    Health_Report report;
    const Directory_Read read = Load_Directory(v);
    report.Directory_Read = read.Read;
    report.Directory_Status = read.BIOS_Status;
    if (!read.Read)
        v.Directory = {};  // what failed reads left there is no directory
    report.Stored_File_Count = Header(v.Directory).File_Count;
    report.Usage = Usage_Of(v);
    if (read.Read)
        Find_Problems(v, report);
    Directory_Blocks directory;
    directory_sound = directory_sound && read.Read;
    Kept_Blocks kept(report.Usage.Layout.Blocks);
    Read_Every_Block(v, report, directory, kept, directory_sound);
    Judge_Files(v, report);
    report.Copies = Compare_Directory_Copies(
        directory.Copy[0], directory.Status[0], directory.Copy[1], directory.Status[1],
        v.Directory_Copy[v.Disk.Source_Drive & 1], report.Usage.Layout.Blocks);
    report.Recovery = Find_Recoverable(v, directory_sound, &kept);
    return report;
}

Health_Report Check_Volume(Volume& v, const Opened_Volume& opened) {
    Health_Report report = Check_Volume(v, Directory_Sound(opened.Shape));
    report.Sectors = Survey_Medium(opened, report.Unreadable);
    return report;
}

}  // namespace volume
