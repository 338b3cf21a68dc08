// psconv check's report as text: the volume, its unused regions, the directory's
// problems, the unreadable sectors and where they lie, and a verdict for every file.
#include <cstdio>
#include <string>

#include "cli/check_report.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

void Write_Header(std::ostream& out, const std::string& image, const volume::Volume& v,
                  const volume::Health_Report& r) {
    const auto& usage = r.Usage;
    out << Shown_Path(image) << ": ";
    if (!r.Directory_Read) {
        char status[8];
        std::snprintf(status, sizeof status, "%02Xh", r.Directory_Status);
        out << "the directory cannot be read (BIOS status " << status << "), "
            << usage.Layout.Blocks << " blocks\n";
        return;
    }
    const std::size_t files = r.Files.size();
    out << "volume " << Shown(volume::Volume_Name(v).View()) << ", " << usage.Layout.Blocks
        << " blocks, " << files << (files == 1 ? " file, " : " files, ") << usage.Free_Blocks
        << (usage.Free_Blocks == 1 ? " free block\n" : " free blocks\n");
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
    for (const auto& sector : r.Unreadable) {
        char line[96];
        std::snprintf(line, sizeof line,
                      "    block %4d  cylinder %2u head %u sector %2u  BIOS status %02Xh  in ",
                      sector.Block, sector.Address.Track, sector.Address.Head,
                      sector.Address.Sector, sector.BIOS_Status);
        out << line << Location_Text(v, r, sector) << '\n';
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
            << extent << Verdict_Text(r, f) << '\n';
    }
}

}  // namespace

void Write_Check_Text(std::ostream& out, const std::string& image, const volume::Volume& v,
                      const volume::Health_Report& report) {
    Write_Header(out, image, v, report);
    Write_Problems(out, v, report);
    Write_Unreadable(out, v, report);
    Write_Files(out, v, report);
    out << "  " << Summary_Text(report) << '\n';
}

}  // namespace cli
