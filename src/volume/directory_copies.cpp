#include "volume/directory_copies.h"

#include <algorithm>

#include "volume/directory.h"
#include "volume/shape_checks.h"

namespace volume {

namespace {

struct Word_Field {
    Directory_Field Field;
    int Offset;
};

// The words of the header and of an entry, in the order the listing of differences takes
// them; the names come between (p-system-volume-notes.md, "Directory").
constexpr Word_Field Header_Words[] = {
    {Directory_Field::First_Block, 0}, {Directory_Field::End_Block, 2},
    {Directory_Field::Kind, 4},        {Directory_Field::Blocks, 14},
    {Directory_Field::File_Count, 16}, {Directory_Field::Access_Time, 18},
    {Directory_Field::Date, 20},
};
constexpr int Header_Spare_Offset = 22;
constexpr Word_Field Entry_Words[] = {
    {Directory_Field::First_Block, 0}, {Directory_Field::End_Block, 2},
    {Directory_Field::Kind, 4},        {Directory_Field::Last_Block_Bytes, 22},
    {Directory_Field::Date, 24},
};

int16_t Word_At(const Directory_Buffer& d, int at) {
    return static_cast<int16_t>(d.Bytes_[at] | d.Bytes_[at + 1] << 8);
}

Directory_Copy_State State_Of(const Directory_Buffer& d, uint8_t status, int32_t blocks) {
    Directory_Copy_State state;
    state.Read = status == 0;
    state.BIOS_Status = status;
    if (!state.Read)
        return state;
    const shape::Directory_Check check = shape::Check_Directory(d, blocks);
    state.Sound = check.Sound;
    state.Fault = check.Why;
    return state;
}

void Compare_Words(const Directory_Buffer& a, const Directory_Buffer& b, uint16_t entry,
                   const Word_Field* fields, std::size_t count,
                   std::vector<Directory_Difference>& out) {
    const int base = Directory_Buffer::Entry_Bytes * entry;
    for (std::size_t i = 0; i < count; ++i) {
        const int16_t x = Word_At(a, base + fields[i].Offset);
        const int16_t y = Word_At(b, base + fields[i].Offset);
        if (x != y)
            out.push_back({entry, fields[i].Field, x, y, {}, {}});
    }
}

void Compare_Names(std::string_view x, std::string_view y, uint16_t entry,
                   std::vector<Directory_Difference>& out) {
    if (x != y)
        out.push_back({entry, Directory_Field::Name, 0, 0, std::string(x), std::string(y)});
}

int Differing_Bytes(const Directory_Buffer& a, const Directory_Buffer& b, int from, int to) {
    int n = 0;
    for (int i = from; i < to; ++i)
        n += a.Bytes_[i] != b.Bytes_[i];
    return n;
}

}  // namespace

Directory_Copies Compare_Directory_Copies(const Directory_Buffer& primary, uint8_t primary_status,
                                          const Directory_Buffer& copy, uint8_t copy_status,
                                          bool copy_used, int32_t blocks) {
    Directory_Copies copies;
    copies.Kept =
        (primary_status == 0 &&
         Header(primary).Directory_End == shape::Files_After_Directory_Copy) ||
        (copy_status == 0 && Header(copy).Directory_End == shape::Files_After_Directory_Copy);
    if (!copies.Kept)
        return copies;
    copies.Copy_Used = copy_used;
    copies.Primary = State_Of(primary, primary_status, blocks);
    copies.Copy = State_Of(copy, copy_status, blocks);
    if (!copies.Primary.Sound || !copies.Copy.Sound)
        return copies;

    auto& out = copies.Differences;
    Compare_Words(primary, copy, 0, Header_Words, 3, out);
    Compare_Names(Volume_Name(primary).View(), Volume_Name(copy).View(), 0, out);
    Compare_Words(primary, copy, 0, Header_Words + 3, std::size(Header_Words) - 3, out);
    const uint16_t in_primary = File_Count(primary), in_copy = File_Count(copy);
    const uint16_t entries = std::max(in_primary, in_copy);
    for (uint16_t i = 1; i <= entries; ++i) {
        if (i > in_primary || i > in_copy) {
            const bool primary_has = i <= in_primary;
            out.push_back({i,
                           Directory_Field::Entry,
                           primary_has,
                           !primary_has,
                           std::string(Entry(primary_has ? primary : copy, i).File_Name.View()),
                           {}});
            continue;
        }
        Compare_Words(primary, copy, i, Entry_Words, 3, out);
        Compare_Names(Entry(primary, i).File_Name.View(), Entry(copy, i).File_Name.View(), i, out);
        Compare_Words(primary, copy, i, Entry_Words + 3, std::size(Entry_Words) - 3, out);
    }
    const int other =
        Differing_Bytes(primary, copy, Header_Spare_Offset, Directory_Buffer::Entry_Bytes) +
        Differing_Bytes(primary, copy, Directory_Buffer::Entry_Bytes * (entries + 1),
                        Directory_Buffer::Bytes);
    if (other > 0)
        out.push_back({0, Directory_Field::Other_Bytes, other, 0, {}, {}});
    return copies;
}

}  // namespace volume
