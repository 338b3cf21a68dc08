#include "image/block_orders.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "image/block_layout.h"

// The tables and the reasons behind them: block-orders-notes.md.

namespace image {

using platform::Floppy_Geometry;

namespace {

constexpr Order_Name_Row Order_Names[] = {
    {"alternating", Block_Order::Alternating, "PC floppies",
     "a PC floppy cylinder by cylinder, side 0 then side 1, as dd of the floppy reads it"},
    {"sequential", Block_Order::Sequential, "PC floppies",
     "a PC floppy, all of side 0, then all of side 1"},
    {"logical", Block_Order::Logical, "volume files",
     "block n at byte 512 n: volume files and ProDOS order"},
    {"out-and-back", Block_Order::Logical, "",
     "the logical order, which is what a PC floppy with side 1 from cylinder 39 down is"},
    {"prodos", Block_Order::Logical, "", "the logical order, as ProDOS lays out a disk"},
    {"dos33", Block_Order::Dos_33, "Apple disks in DOS 3.3 order",
     "an Apple 5.25\" disk in DOS 3.3 sector order"},
};

struct Image_Name_Entry {
    std::string_view Ending;
    Block_Order Order;
};
constexpr Image_Name_Entry Image_Names[] = {
    {".img", Block_Order::Alternating}, {".po", Block_Order::Logical},
    {".vol", Block_Order::Logical},     {".do", Block_Order::Dos_33},
    {".dsk", Block_Order::Dos_33},
};

// The other names of the order whose first name row is, after it in the table.
std::vector<std::string_view> Other_Names(std::size_t row) {
    std::vector<std::string_view> names;
    for (std::size_t i = row + 1; i < std::size(Order_Names) && Order_Names[i].Medium.empty(); ++i)
        names.push_back(Order_Names[i].Name);
    return names;
}

constexpr int Floppy_Side_Blocks = 320;
constexpr int Floppy_Last_Track = 39;

constexpr int Large_Heads = 4;
constexpr int Large_Sectors = 8;

// Apple 5.25" disks: 16 sectors of 256 bytes a track, 8 blocks a track; 35 tracks, or 40.
constexpr int Apple_Track_Bytes = 16 * Half_Block_Bytes;
constexpr int Apple_Track_Blocks = 8;
constexpr uint64_t Apple_35_Track_Bytes = 35 * Apple_Track_Bytes;  // 143360
constexpr uint64_t Apple_40_Track_Bytes = 40 * Apple_Track_Bytes;  // 163840
// The physical sector that each 256-byte slot of a track holds in a DOS 3.3 order image:
// DOS 3.3's own numbering of the sectors.
constexpr int Dos_Slot_Sector[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

constexpr int Dos_Slot_Of(int physical) {
    for (int slot = 0; slot < 16; ++slot) {
        if (Dos_Slot_Sector[slot] == physical)
            return slot;
    }
    return -1;
}

constexpr uint64_t Floppy_Bytes = uint64_t{Floppy_Blocks} * Block_Bytes;

// Position of a floppy track among the 80 tracks of a raw image of the order.
int64_t Track_Index(Block_Order order, int cylinder, int head) {
    if (order == Block_Order::Sequential)
        return int64_t{head} * Floppy_Geometry.Cylinders + cylinder;
    return int64_t{cylinder} * Floppy_Geometry.Heads + head;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::span<const Order_Name_Row> Order_Name_Rows() {
    return Order_Names;
}

std::string_view Order_Name(Block_Order order) {
    for (const Order_Name_Row& row : Order_Names) {
        if (row.Order == order)
            return row.Name;
    }
    return "?";
}

std::optional<Block_Order> Parse_Block_Order(std::string_view name) {
    for (const Order_Name_Row& row : Order_Names) {
        if (row.Name == name)
            return row.Order;
    }
    return std::nullopt;
}

std::string Order_Names_Text() {
    std::string text;
    for (std::size_t i = 0; i < std::size(Order_Names); ++i) {
        if (Order_Names[i].Medium.empty())
            continue;
        text += text.empty() ? "" : ", ";
        text += Order_Names[i].Name;
        const std::vector<std::string_view> others = Other_Names(i);
        for (std::size_t k = 0; k < others.size(); ++k) {
            text += k == 0 ? " (also called " : " or ";
            text += others[k];
        }
        text += others.empty() ? "" : ")";
    }
    return text;
}

std::string Order_Media_Text() {
    std::string text;
    for (std::size_t i = 0; i < std::size(Order_Names); ++i) {
        const Order_Name_Row& row = Order_Names[i];
        if (row.Medium.empty())
            continue;
        text += text.empty() ? "" : ", ";
        text += row.Name;
        // Orders of one medium share its words, after the last of them.
        std::size_t next = i + 1;
        while (next < std::size(Order_Names) && Order_Names[next].Medium.empty())
            ++next;
        if (next < std::size(Order_Names) && Order_Names[next].Medium == row.Medium)
            continue;
        text += " (";
        text += row.Medium;
        const std::vector<std::string_view> others = Other_Names(i);
        for (std::size_t k = 0; k < others.size(); ++k) {
            text += k == 0 ? "; also " : ", ";
            text += others[k];
        }
        text += ")";
    }
    return text;
}

std::optional<Block_Order> Order_Of_Image_Name(std::string_view path) {
    const std::string name = Lower(path);
    for (const Image_Name_Entry& entry : Image_Names) {
        if (name.ends_with(entry.Ending) && name.size() > entry.Ending.size() &&
            name[name.size() - entry.Ending.size() - 1] != '/')
            return entry.Order;
    }
    return std::nullopt;
}

std::string Image_Names_Text() {
    std::string text;
    for (std::size_t i = 0; i < std::size(Image_Names); ++i) {
        const bool same_as_next =
            i + 1 < std::size(Image_Names) && Image_Names[i + 1].Order == Image_Names[i].Order;
        text += Image_Names[i].Ending;
        text += same_as_next ? " or " : " (" + std::string(Order_Name(Image_Names[i].Order)) + ")";
        if (!same_as_next && i + 1 < std::size(Image_Names))
            text += ", ";
    }
    return text;
}

std::string Image_Endings_Of(Block_Order order) {
    std::string text;
    for (const Image_Name_Entry& entry : Image_Names) {
        if (entry.Order == order)
            text.append(text.empty() ? "" : ", ").append(entry.Ending);
    }
    return text;
}

Drive_Geometry Large_Geometry(int32_t blocks) {
    const int per_cylinder = Large_Heads * Large_Sectors;
    const int32_t wanted = std::clamp<int32_t>(blocks, 1, Max_Volume_Blocks);
    return {static_cast<int>((wanted + per_cylinder - 1) / per_cylinder), Large_Heads,
            Large_Sectors};
}

Drive_Geometry Geometry_For(int32_t blocks) {
    return blocks <= Floppy_Blocks ? Floppy_Geometry : Large_Geometry(blocks);
}

Drive_Address Place_On_Drive(const Drive_Geometry& geometry, int32_t block) {
    const int sectors = geometry.Sectors;
    if (geometry == Floppy_Geometry) {
        if (block < Floppy_Side_Blocks)
            return {0, block / sectors, block % sectors + 1};
        const int32_t k = block - Floppy_Side_Blocks;
        return {1, Floppy_Last_Track - k / sectors, k % sectors + 1};
    }
    const int32_t track = block / sectors;
    return {static_cast<int>(track % geometry.Heads), static_cast<int>(track / geometry.Heads),
            static_cast<int>(block % sectors + 1)};
}

int32_t Block_On_Drive(const Drive_Geometry& geometry, int cylinder, int head, int sector) {
    if (cylinder < 0 || cylinder >= geometry.Cylinders || head < 0 || head >= geometry.Heads ||
        sector < 1 || sector > geometry.Sectors) {
        return -1;
    }
    const int sectors = geometry.Sectors;
    if (geometry == Floppy_Geometry) {
        if (head == 0)
            return cylinder * sectors + sector - 1;
        return Floppy_Side_Blocks + (Floppy_Last_Track - cylinder) * sectors + sector - 1;
    }
    return (int32_t{cylinder} * geometry.Heads + head) * sectors + sector - 1;
}

int64_t Offset_In_Image(Block_Order order, const Sector_Address& at) {
    switch (order) {
        case Block_Order::Alternating:
        case Block_Order::Sequential:
            if (at.Cylinder < 0 || at.Cylinder >= Floppy_Geometry.Cylinders || at.Head < 0 ||
                at.Head >= Floppy_Geometry.Heads || at.Sector < 1 ||
                at.Sector > Floppy_Geometry.Sectors) {
                return -1;
            }
            return (Track_Index(order, at.Cylinder, at.Head) * Floppy_Geometry.Sectors + at.Sector -
                    1) *
                   Block_Bytes;
        case Block_Order::Logical:
            if (at.Cylinder != 0 || at.Head != 0 || at.Sector < 0 || at.Sector >= Max_Volume_Blocks)
                return -1;
            return int64_t{at.Sector} * Block_Bytes;
        case Block_Order::Dos_33:
            if (at.Cylinder < 0 || at.Head != 0 || Dos_Slot_Of(at.Sector) < 0)
                return -1;
            return int64_t{at.Cylinder} * Apple_Track_Bytes +
                   int64_t{Dos_Slot_Of(at.Sector)} * Half_Block_Bytes;
    }
    return -1;
}

Block_Place Place_In_Image(Block_Order order, int32_t block) {
    const Block_Sectors sectors = Sectors_Of_Block(Layout_Of(order), block);
    Block_Place place;
    for (int i = 0; i < sectors.Count; ++i)
        place.Offset[i] = Offset_In_Image(order, sectors.At[i]);
    if (sectors.Count == 1)
        place.Offset[1] = place.Offset[0] < 0 ? -1 : place.Offset[0] + Half_Block_Bytes;
    return place;
}

int32_t Medium_Blocks(Block_Order order, uint64_t bytes, bool device) {
    switch (order) {
        case Block_Order::Alternating:
        case Block_Order::Sequential:
            return device || bytes <= Floppy_Bytes ? Floppy_Blocks : 0;
        case Block_Order::Logical:
            return static_cast<int32_t>(
                std::min<uint64_t>(bytes / Block_Bytes, uint64_t{Max_Volume_Blocks}));
        case Block_Order::Dos_33:
            if (bytes <= Apple_35_Track_Bytes)
                return 35 * Apple_Track_Blocks;
            return bytes <= Apple_40_Track_Bytes ? 40 * Apple_Track_Blocks : 0;
    }
    return 0;
}

std::vector<Block_Order> Orders_To_Try(uint64_t bytes, bool device, std::string_view path) {
    const std::string name = Lower(path);
    const bool prodos_name = name.ends_with(".po");
    const bool dos_name = name.ends_with(".do") || name.ends_with(".dsk");
    const bool apple_size = bytes == Apple_35_Track_Bytes || bytes == Apple_40_Track_Bytes;

    std::vector<Block_Order> usual;
    if (bytes == Floppy_Bytes && !prodos_name) {
        usual = {Block_Order::Alternating, Block_Order::Sequential, Block_Order::Logical};
    } else if ((apple_size || dos_name) && !prodos_name) {
        usual = {Block_Order::Dos_33, Block_Order::Logical, Block_Order::Alternating,
                 Block_Order::Sequential};
    } else {
        usual = {Block_Order::Logical, Block_Order::Dos_33, Block_Order::Alternating,
                 Block_Order::Sequential};
    }
    std::erase_if(usual,
                  [&](Block_Order order) { return Medium_Blocks(order, bytes, device) == 0; });
    return usual;
}

}  // namespace image
