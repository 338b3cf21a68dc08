// psconv check --map: the volume as a surface scan shows a disk, one cell a block in rows
// as the blocks lie on the disk, so that the damage and the files it touches are seen at
// a glance.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

// The cells' characters; any other is a file's key.
constexpr char Boot_Cell = '=';
constexpr char Directory_Cell = '#';
constexpr char Free_Cell = '.';
constexpr char Unreadable_Cell = 'X';
constexpr char Suspect_Cell = '?';

// Keys of the files in directory order; X is left out, as it marks an unreadable block.
constexpr std::string_view File_Keys =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWYZ0123456789";
constexpr char More_Files_Key = '+';

char Key_Of(uint16_t entry) {
    return entry >= 1 && entry <= File_Keys.size() ? File_Keys[entry - 1] : More_Files_Key;
}

std::string_view Style_Of(char cell) {
    switch (cell) {
        case Boot_Cell:
            return "\x1b[34m";
        case Directory_Cell:
            return "\x1b[36m";
        case Free_Cell:
            return "\x1b[2m";
        case Unreadable_Cell:
            return "\x1b[1;37;41m";
        case Suspect_Cell:
            return "\x1b[30;43m";
        default:
            return "\x1b[32m";
    }
}
constexpr std::string_view Reset = "\x1b[0m";

// Writes cells, in colour on a terminal: one style sequence where the style changes.
class Painter {
  public:
    Painter(std::ostream& out, bool colour) : Out_(out), Colour_(colour) {}
    void Put(char cell) {
        if (Colour_ && (Current_.empty() || Style_Of(cell) != Current_)) {
            Current_ = Style_Of(cell);
            Out_ << Current_;
        }
        Out_ << cell;
    }
    void End() {
        if (!Current_.empty())
            Out_ << Reset;
        Current_ = {};
    }

  private:
    std::ostream& Out_;
    bool Colour_;
    std::string_view Current_;
};

// The blocks of each track of each side, from the one block-to-address mapping.
struct Track_Grid {
    int Heads = 0, Tracks = 0, Per_Track = 0;
    std::vector<int> Block;  // [track][head][sector - 1], -1 where no block lies
    int& At(int track, int head, int sector) {
        return Block[(static_cast<std::size_t>(track) * Heads + head) * Per_Track + sector];
    }
};

Track_Grid Grid_Of(const volume::Volume_Layout& layout) {
    Track_Grid grid{layout.Heads, layout.Tracks, layout.Blocks_Per_Track, {}};
    grid.Block.assign(static_cast<std::size_t>(grid.Heads) * grid.Tracks * grid.Per_Track, -1);
    for (int b = 0; b < layout.Blocks; ++b) {
        const volume::Disk_Address a = volume::Block_Address(static_cast<int16_t>(b));
        if (a.Head < grid.Heads && a.Track < grid.Tracks && a.Sector >= 1 &&
            a.Sector <= grid.Per_Track)
            grid.At(a.Track, a.Head, a.Sector - 1) = b;
    }
    return grid;
}

void Write_Legend(std::ostream& out, const volume::Volume& v, const volume::Health_Report& r,
                  bool colour) {
    Painter paint(out, colour);
    struct Symbol {
        char Cell;
        std::string_view Meaning;
    };
    constexpr Symbol Symbols[] = {{Boot_Cell, "boot blocks"},
                                  {Directory_Cell, "directory"},
                                  {Free_Cell, "free"},
                                  {Unreadable_Cell, "unreadable"},
                                  {Suspect_Cell, "suspect file"}};
    out << "  ";
    for (std::size_t i = 0; i < std::size(Symbols); ++i) {
        paint.Put(Symbols[i].Cell);
        paint.End();
        out << ' ' << Symbols[i].Meaning << (i + 1 < std::size(Symbols) ? "   " : "\n");
    }
    constexpr std::size_t Columns = 4, Column_Width = 19;
    for (std::size_t i = 0; i < r.Files.size(); ++i) {
        const uint16_t entry = r.Files[i].Entry;
        out << (i % Columns == 0 ? "  " : "");
        paint.Put(Key_Of(entry));
        paint.End();
        const auto stored = volume::Entry(v, entry).File_Name;
        const bool row_end = i % Columns == Columns - 1 || i + 1 == r.Files.size();
        out << ' '
            << (row_end ? Shown(stored.View()) : Shown_Padded(stored.View(), Column_Width - 2))
            << (row_end ? "\n" : "");
    }
}

}  // namespace

std::string Map_Cells(const volume::Health_Report& r) {
    const auto& owner = r.Usage.Owner;
    std::string cells(owner.size(), Free_Cell);
    for (std::size_t b = 0; b < owner.size(); ++b) {
        switch (owner[b]) {
            case volume::Boot_Block:
                cells[b] = Boot_Cell;
                break;
            case volume::Directory_Block:
                cells[b] = Directory_Cell;
                break;
            case volume::Free_Block:
                break;
            default: {
                const bool suspect = owner[b] <= r.Files.size() && r.Files[owner[b] - 1].Suspect;
                cells[b] = suspect ? Suspect_Cell : Key_Of(owner[b]);
            }
        }
    }
    for (const auto& sector : r.Unreadable)
        cells[sector.Block] = Unreadable_Cell;
    return cells;
}

void Write_Check_Map(std::ostream& out, const volume::Volume& v,
                     const volume::Health_Report& report, bool colour) {
    const auto& layout = report.Usage.Layout;
    const std::string cells = Map_Cells(report);
    Track_Grid grid = Grid_Of(layout);
    const bool sides = grid.Heads > 1;
    out << (sides ? "\n  a cell a block, a row a cylinder: its sides as they lie on the disk\n"
                  : "\n  a cell a block, a row a track\n");
    out << (sides ? "    cyl" : "  track");
    for (int h = 0; h < grid.Heads; ++h) {
        const std::string side = sides ? "side " + std::to_string(h) : "";
        out << ' ' << side
            << std::string(grid.Per_Track - std::min<int>(grid.Per_Track, side.size()), ' ');
    }
    out << "  blocks\n";
    Painter paint(out, colour);
    for (int t = 0; t < grid.Tracks; ++t) {
        char label[16];
        std::snprintf(label, sizeof label, "  %5d", t);
        out << label;
        std::string ranges;
        for (int h = 0; h < grid.Heads; ++h) {
            out << ' ';
            int low = -1, high = -1;
            for (int s = 0; s < grid.Per_Track; ++s) {
                const int b = grid.At(t, h, s);
                if (b < 0) {
                    paint.End();
                    out << ' ';
                    continue;
                }
                paint.Put(cells[b]);
                low = low < 0 ? b : std::min(low, b);
                high = std::max(high, b);
            }
            paint.End();
            if (low >= 0)
                ranges +=
                    (ranges.empty() ? "" : ", ") + std::to_string(low) + "-" + std::to_string(high);
        }
        out << "  " << ranges << '\n';
    }
    out << '\n';
    Write_Legend(out, v, report, colour);
}

}  // namespace cli
