// psconv check's report as text: the volume, its unused regions, the directory's
// problems, the unreadable sectors and where they lie, and a verdict for every file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/entry_facts.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

void Write_Header(std::ostream& out, const std::string& image, const volume::Volume& v,
                  const volume::Health_Report& r, std::string_view shape_line,
                  std::string_view header_line) {
    const auto header = [&] {
        if (!header_line.empty())
            out << "  " << header_line << '\n';
    };
    const auto& usage = r.Usage;
    out << Shown_Path(image) << ": ";
    if (!r.Directory_Read) {
        char status[8];
        std::snprintf(status, sizeof status, "%02Xh", r.Directory_Status);
        out << "the directory cannot be read (BIOS status " << status << ")\n";
        out << "  "
            << (shape_line.empty() ? std::to_string(usage.Layout.Blocks) + " blocks"
                                   : Shown_Path(shape_line))
            << '\n';
        header();
        return;
    }
    const std::size_t files = r.Files.size();
    out << Volume_Title(v) << ", ";
    // The line of how it was read begins with the volume's size.
    if (shape_line.empty())
        out << usage.Layout.Blocks << " blocks, ";
    out << files << (files == 1 ? " file, " : " files, ") << usage.Free_Blocks
        << (usage.Free_Blocks == 1 ? " free block\n" : " free blocks\n");
    if (!shape_line.empty())
        out << "  " << Shown_Path(shape_line) << '\n';
    header();
    if (usage.Unused.empty()) {
        out << "  unused regions: none\n";
    } else {
        out << "  unused regions (" << usage.Unused.size() << "):\n";
        for (const auto& gap : usage.Unused) {
            out << "    blocks " << gap.First << " to " << gap.Last << " (" << gap.Count()
                << (gap.Count() == 1 ? " block)\n" : " blocks)\n");
        }
    }
}

void Write_Problems(std::ostream& out, const volume::Volume& v, const volume::Health_Report& r) {
    if (!r.Directory_Read)
        return;
    if (r.Problems.empty()) {
        out << "  directory problems: none\n";
        return;
    }
    out << "  directory problems (" << r.Problems.size() << "):\n";
    for (const auto& p : r.Problems) {
        out << "    ";
        if (p.Entry == 0)
            out << "volume header: ";
        else
            out << "entry " << p.Entry << ", " << Shown(volume::Entry(v, p.Entry).File_Name.View())
                << ": ";
        out << Problem_Text(v, p) << '\n';
    }
}

void Write_Unreadable(std::ostream& out, const volume::Volume& v, const volume::Health_Report& r) {
    if (r.Unreadable.empty()) {
        out << "  unreadable sectors: none\n";
        return;
    }
    out << "  unreadable sectors (" << r.Unreadable.size() << "):\n";
    for (std::size_t i = 0; i < r.Unreadable.size(); ++i) {
        const auto& sector = r.Unreadable[i];
        // The blocks a dump cut short lacks are one line, with where they would lie.
        if (sector.Beyond_Image) {
            std::size_t last = i;
            std::vector<std::string> places;
            for (; last < r.Unreadable.size() && r.Unreadable[last].Beyond_Image &&
                   r.Unreadable[last].Block == sector.Block + static_cast<int>(last - i);
                 ++last) {
                std::string where = Location_Text(v, r, r.Unreadable[last]);
                if (std::find(places.begin(), places.end(), where) == places.end())
                    places.push_back(where);
            }
            std::string in;
            for (std::size_t k = 0; k < places.size(); ++k)
                in += (k == 0 ? "" : k + 1 == places.size() ? " and " : ", ") + places[k];
            out << "    blocks " << sector.Block << " to " << r.Unreadable[last - 1].Block
                << "  not in the image (a dump cut short)  in " << in << '\n';
            i = last - 1;
            continue;
        }
        char status[8];
        std::snprintf(status, sizeof status, "%02Xh", sector.BIOS_Status);
        char block[16];
        std::snprintf(block, sizeof block, "%4d", sector.Block);
        out << "    block " << block << "  " << Place_Text(sector.Place) << "  BIOS status "
            << status << "  in " << Location_Text(v, r, sector) << '\n';
    }
}

void Write_Files(std::ostream& out, const volume::Volume& v, const volume::Health_Report& r) {
    if (r.Files.empty())
        return;
    out << "  files:\n";
    for (const auto& f : r.Files) {
        char extent[40];
        std::snprintf(extent, sizeof extent, "%-16s", Extent_Text(v, f.Entry).c_str());
        out << "    " << Shown_Padded(volume::Entry(v, f.Entry).File_Name.View(), 15) << "  "
            << extent << Verdict_Text(f) << '\n';
    }
}

}  // namespace

void Write_Check_Text(std::ostream& out, const std::string& image, const volume::Volume& v,
                      const volume::Health_Report& report, std::string_view shape_line,
                      std::string_view header_line, const image::Sector_Map* sectors) {
    Write_Header(out, image, v, report, shape_line, header_line);
    Write_Problems(out, v, report);
    Write_Copies_Text(out, report);
    Write_Unreadable(out, v, report);
    Write_Sector_Readings_Text(out, v, report);
    Write_Files(out, v, report);
    Write_Recoverable_Text(out, v, report);
    if (sectors != nullptr)
        Write_Tracks_Text(out, *sectors);
    out << "  " << Summary_Text(report) << Sector_Summary_Text(report) << '\n';
}

}  // namespace cli
