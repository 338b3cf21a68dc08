// The words the check's text, map and JSON share.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/outcome_text.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

std::string Named_Entry(const volume::Volume& v, uint16_t index) {
    return "entry " + std::to_string(index) + ", " +
           Shown(volume::Entry(v, index).File_Name.View());
}

std::string Range_Text(int first, int last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + " to " + std::to_string(last);
}

}  // namespace

std::string Extent_Text(const volume::Volume& v, uint16_t entry) {
    const auto e = volume::Entry(v, entry);
    if (e.End_Block == e.First_Block)
        return "none (at " + std::to_string(e.First_Block) + ")";
    if (e.End_Block < e.First_Block)
        return "first " + std::to_string(e.First_Block) + ", last " +
               std::to_string(e.End_Block - 1);
    return Range_Text(e.First_Block, e.End_Block - 1);
}

std::string_view Problem_Key(volume::Problem_Kind kind) {
    using volume::Problem_Kind;
    switch (kind) {
        case Problem_Kind::Outside_Volume:
            return "outside the volume";
        case Problem_Kind::Reversed:
            return "reversed";
        case Problem_Kind::Overlap:
            return "overlap";
        case Problem_Kind::Out_Of_Order:
            return "out of order";
        case Problem_Kind::Duplicate_Name:
            return "duplicate name";
        case Problem_Kind::Bad_Last_Block:
            return "last-block count";
        case Problem_Kind::Bad_Date:
            return "date";
        case Problem_Kind::Count_Above_Room:
            return "file count";
    }
    return "";
}

std::string Problem_Text(const volume::Volume& v, const volume::Directory_Problem& p) {
    using volume::Problem_Kind;
    const auto e = volume::Entry(v, p.Entry);
    const auto other = volume::Entry(v, p.Other);
    const auto& layout = v.Layout;
    switch (p.Kind) {
        case Problem_Kind::Count_Above_Room:
            return "the volume header counts " +
                   std::to_string(volume::Header(v.Directory).File_Count) +
                   " files; the directory holds 0 to 77 (the first 77 entries are looked at)";
        case Problem_Kind::Outside_Volume:
            return "its blocks " + Range_Text(e.First_Block, e.End_Block - 1) +
                   " are not all in the volume's file area (blocks " +
                   Range_Text(layout.First_File_Block, layout.Blocks - 1) + ")";
        case Problem_Kind::Reversed:
            return Reversed_Text(e);
        case Problem_Kind::Overlap:
            return "its blocks " + Extent_Text(v, p.Entry) + " overlap those of " +
                   Named_Entry(v, p.Other) + " (" + Extent_Text(v, p.Other) + ")";
        case Problem_Kind::Out_Of_Order:
            return "it begins (block " + std::to_string(e.First_Block) + ") before " +
                   Named_Entry(v, p.Other) + ", does (block " + std::to_string(other.First_Block) +
                   "); the directory keeps its files in block order";
        case Problem_Kind::Duplicate_Name:
            return std::string(e.File_Name.View() == other.File_Name.View()
                                   ? "the same name as "
                                   : "the same name, but for case, as ") +
                   Named_Entry(v, p.Other);
        case Problem_Kind::Bad_Last_Block:
            return std::to_string(e.Last_Block_Bytes) +
                   " bytes in its last block; 1 to 512 are possible";
        case Problem_Kind::Bad_Date: {
            char text[96];
            std::snprintf(text, sizeof text,
                          "its date word %04Xh (month %u, day %u, year %u) is no day of the "
                          "calendar",
                          e.Date, e.Date & 0x0Fu, (e.Date >> 4) & 0x1Fu, e.Date >> 9);
            return text;
        }
    }
    return {};
}

std::string Location_Text(const volume::Volume& v, const volume::Health_Report& report,
                          const volume::Unreadable_Sector& sector) {
    if (!sector.Entries.empty()) {
        std::string names;
        for (std::size_t i = 0; i < sector.Entries.size(); ++i) {
            if (i > 0)
                names += i + 1 == sector.Entries.size() ? " and " : ", ";
            names += Shown(volume::Entry(v, sector.Entries[i]).File_Name.View());
        }
        return names;
    }
    switch (report.Usage.Owner[sector.Block]) {
        case volume::Boot_Block:
            return "the boot blocks";
        case volume::Directory_Block:
            return "the directory";
        default:
            return "free space";
    }
}

std::vector<uint16_t> Entries_Holding(const volume::Volume& v, const volume::Health_Report& report,
                                      int32_t block) {
    std::vector<uint16_t> entries;
    for (const volume::File_Health& file : report.Files) {
        volume::Block_Range range;
        if (volume::Claimed_Range(v, file.Entry, range) && block >= range.First &&
            block <= range.Last)
            entries.push_back(file.Entry);
    }
    return entries;
}

std::string_view Location_Key(const volume::Health_Report& report,
                              const std::vector<uint16_t>& entries, int32_t block) {
    if (!entries.empty())
        return "file";
    if (block < 0 || static_cast<std::size_t>(block) >= report.Usage.Owner.size())
        return "outside";
    switch (report.Usage.Owner[static_cast<std::size_t>(block)]) {
        case volume::Boot_Block:
            return "boot";
        case volume::Directory_Block:
            return "directory";
        default:
            return "free";
    }
}

std::string Block_Location_Text(const volume::Volume& v, const volume::Health_Report& report,
                                int32_t block) {
    if (block < 0 || static_cast<std::size_t>(block) >= report.Usage.Owner.size())
        return "no block of the volume";
    volume::Unreadable_Sector sector;
    sector.Block = static_cast<int16_t>(block);
    sector.Entries = Entries_Holding(v, report, block);
    return Location_Text(v, report, sector);
}

std::string Place_Text(const volume::Medium_Place& place) {
    char text[80];
    switch (place.Kind) {
        case volume::Layout_Kind::Pc_Floppy:
            std::snprintf(text, sizeof text, "cylinder %2d head %d sector %2d", place.Cylinder,
                          place.Head, place.Sector);
            break;
        case volume::Layout_Kind::Apple_Disk:
            std::snprintf(text, sizeof text, "track %2d sectors %2d and %2d", place.Track,
                          place.Sectors[0], place.Sectors[1]);
            break;
        case volume::Layout_Kind::Block_File:
            std::snprintf(text, sizeof text, "bytes %lld to %lld of the image",
                          static_cast<long long>(place.Offset),
                          static_cast<long long>(place.Offset + 511));
            break;
    }
    return text;
}

std::string Verdict_Text(const volume::File_Health& file) {
    if (file.Sound())
        return "sound";
    std::string text;
    if (file.Damaged()) {
        text = "damaged (";
        for (std::size_t i = 0; i < file.Unreadable.size(); ++i) {
            const auto& r = file.Unreadable[i];
            text += (i                                               ? ", "
                     : r.Count() == 1 && file.Unreadable.size() == 1 ? "block "
                                                                     : "blocks ") +
                    Range_Text(r.First, r.Last);
        }
        text += " unreadable)";
    }
    if (file.Suspect) {
        if (!text.empty())
            text += ", ";
        text += "suspect (";
        for (std::size_t i = 0; i < file.Kinds_Named; ++i) {
            if (i > 0)
                text += ", ";
            text += Problem_Key(file.Kinds[i]);
        }
        text += ")";
    }
    return text;
}

std::string Summary_Text(const volume::Health_Report& report) {
    if (report.Sound())
        return "sound";
    int damaged = 0, suspect = 0;
    for (const auto& f : report.Files) {
        damaged += f.Damaged();
        suspect += f.Suspect;
    }
    auto count = [](int n, std::string_view one, std::string_view many) {
        return std::to_string(n) + " " + std::string(n == 1 ? one : many);
    };
    std::string text = "not sound: ";
    if (!report.Directory_Read)
        text += "the directory cannot be read, ";
    text +=
        count(static_cast<int>(report.Unreadable.size()), "unreadable sector",
              "unreadable sectors") +
        ", " +
        count(static_cast<int>(report.Problems.size()), "directory problem", "directory problems") +
        (report.Copies.Alike() ? "" : ", the directory's copies do not agree") + "; " +
        count(damaged, "file damaged", "files damaged") + ", " +
        count(suspect, "file suspect", "files suspect");
    return text;
}

}  // namespace cli
