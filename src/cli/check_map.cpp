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
// A block read whole, but a sector of it only on a later revolution, or from good copies
// that disagree.
constexpr char Recovered_Cell = '~';
constexpr char Conflict_Cell = '!';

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
        case Recovered_Cell:
            return "\x1b[30;42m";
        case Conflict_Cell:
            return "\x1b[1;37;45m";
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

// The rows of the picture: each row some segments (a side of a cylinder, a track, a run of
// blocks) of cells, each cell the block that lies there, from the layout's one table of
// places.
struct Map_Grid {
    std::string Title;       // what a row is
    std::string Row_Header;  // over the rows' labels
    std::vector<std::string> Segment_Names;
    int Per_Segment = 0;
    int Rows = 0;
    std::vector<int> Row_Labels;
    std::vector<int> Block;  // [row][segment][cell], -1 where no block lies
    int& At(int row, int segment, int cell) {
        return Block[(static_cast<std::size_t>(row) * Segment_Names.size() + segment) *
                         Per_Segment +
                     cell];
    }
};

// A volume file has no tracks: its rows are runs of this many blocks.
constexpr int Blocks_Per_Row = 32;
constexpr int Apple_Track_Blocks = 8;

Map_Grid Grid_Of(const volume::Volume_Layout& layout) {
    Map_Grid grid;
    const int blocks = layout.Blocks;
    switch (layout.Kind) {
        case volume::Layout_Kind::Pc_Floppy:
            grid.Title = "a cell a block, a row a cylinder: its sides as they lie on the disk";
            grid.Row_Header = "cyl";
            grid.Segment_Names = {"side 0", "side 1"};
            grid.Per_Segment = platform::Floppy_Geometry.Sectors;
            grid.Rows = platform::Floppy_Geometry.Cylinders;
            break;
        case volume::Layout_Kind::Apple_Disk:
            grid.Title = "a cell a block, a row a track of the Apple disk (its 16 sectors)";
            grid.Row_Header = "track";
            grid.Segment_Names = {""};
            grid.Per_Segment = Apple_Track_Blocks;
            grid.Rows = (blocks + Apple_Track_Blocks - 1) / Apple_Track_Blocks;
            break;
        case volume::Layout_Kind::Block_File:
            grid.Title = "a cell a block, " + std::to_string(Blocks_Per_Row) +
                         " blocks a row (a volume file has no tracks)";
            grid.Row_Header = "block";
            grid.Segment_Names = {""};
            grid.Per_Segment = Blocks_Per_Row;
            grid.Rows = (blocks + Blocks_Per_Row - 1) / Blocks_Per_Row;
            break;
    }
    grid.Block.assign(
        static_cast<std::size_t>(grid.Rows) * grid.Segment_Names.size() * grid.Per_Segment, -1);
    grid.Row_Labels.resize(static_cast<std::size_t>(grid.Rows));
    for (int row = 0; row < grid.Rows; ++row) {
        const bool runs = layout.Kind == volume::Layout_Kind::Block_File;
        grid.Row_Labels[static_cast<std::size_t>(row)] = runs ? row * Blocks_Per_Row : row;
    }
    for (int b = 0; b < blocks; ++b) {
        const volume::Medium_Place p = volume::Place_Of(layout, b);
        switch (layout.Kind) {
            case volume::Layout_Kind::Pc_Floppy:
                if (p.Cylinder < grid.Rows && p.Head < 2 && p.Sector >= 1 &&
                    p.Sector <= grid.Per_Segment)
                    grid.At(p.Cylinder, p.Head, p.Sector - 1) = b;
                break;
            case volume::Layout_Kind::Apple_Disk:
                grid.At(b / Apple_Track_Blocks, 0, b % Apple_Track_Blocks) = b;
                break;
            case volume::Layout_Kind::Block_File:
                grid.At(b / Blocks_Per_Row, 0, b % Blocks_Per_Row) = b;
                break;
        }
    }
    return grid;
}

void Write_Legend(std::ostream& out, const volume::Volume& v, const volume::Health_Report& r,
                  const std::string& cells, bool colour) {
    Painter paint(out, colour);
    struct Symbol {
        char Cell;
        std::string_view Meaning;
    };
    std::vector<Symbol> symbols = {{Boot_Cell, "boot blocks"},
                                   {Directory_Cell, "directory"},
                                   {Free_Cell, "free"},
                                   {Unreadable_Cell, "unreadable"},
                                   {Suspect_Cell, "suspect file"}};
    // The marks of how sectors were read, only where the map shows them.
    if (cells.find(Recovered_Cell) != std::string::npos)
        symbols.push_back({Recovered_Cell, "recovered"});
    if (cells.find(Conflict_Cell) != std::string::npos)
        symbols.push_back({Conflict_Cell, "good copies disagree"});
    out << "  ";
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        paint.Put(symbols[i].Cell);
        paint.End();
        out << ' ' << symbols[i].Meaning << (i + 1 < symbols.size() ? "   " : "\n");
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
    for (const auto& sector : r.Sectors.Sectors) {
        const int32_t b = sector.Of.Block;
        if (b < 0 || static_cast<std::size_t>(b) >= cells.size() || cells[b] == Conflict_Cell)
            continue;
        if (sector.Record.State == image::Sector_State::Conflict)
            cells[b] = Conflict_Cell;
        else if (sector.Record.State == image::Sector_State::Recovered)
            cells[b] = Recovered_Cell;
    }
    for (const auto& sector : r.Unreadable)
        cells[sector.Block] = Unreadable_Cell;
    return cells;
}

void Write_Check_Map(std::ostream& out, const volume::Volume& v,
                     const volume::Health_Report& report, bool colour) {
    const std::string cells = Map_Cells(report);
    Map_Grid grid = Grid_Of(report.Usage.Layout);
    out << "\n  " << grid.Title << '\n';
    char label[16];
    std::snprintf(label, sizeof label, "  %5s", grid.Row_Header.c_str());
    out << label;
    for (const std::string& name : grid.Segment_Names) {
        out << ' ' << name
            << std::string(static_cast<std::size_t>(grid.Per_Segment) -
                               std::min<std::size_t>(grid.Per_Segment, name.size()),
                           ' ');
    }
    out << "  blocks\n";
    Painter paint(out, colour);
    const int segments = static_cast<int>(grid.Segment_Names.size());
    for (int row = 0; row < grid.Rows; ++row) {
        std::snprintf(label, sizeof label, "  %5d", grid.Row_Labels[static_cast<std::size_t>(row)]);
        out << label;
        std::string ranges;
        for (int segment = 0; segment < segments; ++segment) {
            out << ' ';
            int low = -1, high = -1;
            for (int cell = 0; cell < grid.Per_Segment; ++cell) {
                const int b = grid.At(row, segment, cell);
                if (b < 0) {
                    paint.End();
                    out << ' ';
                    continue;
                }
                paint.Put(cells[static_cast<std::size_t>(b)]);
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
    Write_Legend(out, v, report, cells, colour);
}

}  // namespace cli
