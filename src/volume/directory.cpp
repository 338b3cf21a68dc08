#include "volume/directory.h"

#include <algorithm>
#include <cstring>

#include "volume/block_reader.h"

namespace volume {

namespace {

// Offsets in the directory; see p-system-volume-notes.md.
constexpr int Volume_Name_Offset = 6;
constexpr int Volume_Name_Capacity = 7;
constexpr int Volume_Blocks_Offset = 14;
constexpr int File_Count_Offset = 16;
constexpr int Volume_Date_Offset = 20;
constexpr int First_Block_Offset = 0;
constexpr int End_Block_Offset = 2;
constexpr int File_Kind_Offset = 4;
constexpr int File_Name_Offset = 6;
constexpr int File_Name_Capacity = 15;
constexpr int Last_Block_Bytes_Offset = 22;
constexpr int Date_Offset = 24;
constexpr int Tries = 3;
constexpr int Directory_Copy_Block = 6;
constexpr int Block_Bytes = 512;

uint16_t Word_At(const uint8_t* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}
int16_t Signed_Word_At(const uint8_t* at) {
    return static_cast<int16_t>(Word_At(at));
}

// A length byte beyond the capacity only comes from a damaged directory; the name is
// then taken as its capacity, so no byte of the next field is read as part of it.
void Put_Word(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

template <std::size_t Capacity>
units::LString<Capacity> Name_At(const uint8_t* at) {
    units::LString<Capacity> name;
    name.Length = std::min<uint8_t>(at[0], Capacity);
    std::memcpy(name.Chars.data(), at + 1, Capacity);
    return name;
}

}  // namespace

void Read_Directory(Volume& v) {
    if (v.Directory_Copy[v.Disk.Source_Drive & 1]) {
        for (int i = 0; i < 4 && (i == 0 || v.Io_Error == 0); ++i) {
            Read_Block_To(v, static_cast<int16_t>(Directory_Copy_Block + i),
                          static_cast<uint16_t>(v.Directory_Offset + i * Block_Bytes));
        }
        return;
    }
    int tries = 0;
    do {
        Read_Sectors(v, v.Disk.Source_Drive, 0, 0, 3, 4, v.Directory_Offset);
        ++tries;
    } while (v.Io_Error != 0 && tries < Tries);
}

Directory_Read Load_Directory(Volume& v) {
    Read_Directory(v);
    return {v.Io_Error == 0, static_cast<uint8_t>(v.Disk.Disk_Status & 0xFF)};
}

units::LString<7> Volume_Name(const Volume& v) {
    return Volume_Name(v.Directory);
}

uint16_t File_Count(const Volume& v) {
    return File_Count(v.Directory);
}

Directory_Entry Entry(const Volume& v, uint16_t index) {
    return Entry(v.Directory, index);
}

units::LString<7> Volume_Name(const Directory_Buffer& d) {
    return Name_At<Volume_Name_Capacity>(d.Bytes_ + Volume_Name_Offset);
}

uint16_t File_Count(const Directory_Buffer& d) {
    const int16_t count = Signed_Word_At(d.Bytes_ + File_Count_Offset);
    if (count < 0)
        return 0;
    return static_cast<uint16_t>(std::min<int>(count, Directory_Buffer::Max_Files));
}

// Indexes beyond the 77 entries the buffer holds give an empty entry.
Directory_Entry Entry(const Directory_Buffer& d, uint16_t index) {
    Directory_Entry entry;
    if (index > Directory_Buffer::Max_Files)
        return entry;
    const uint8_t* at = d.Bytes_ + Directory_Buffer::Entry_Bytes * index;
    entry.First_Block = Signed_Word_At(at + First_Block_Offset);
    entry.End_Block = Signed_Word_At(at + End_Block_Offset);
    entry.File_Kind = Signed_Word_At(at + File_Kind_Offset);
    entry.File_Name = Name_At<File_Name_Capacity>(at + File_Name_Offset);
    entry.Last_Block_Bytes = Signed_Word_At(at + Last_Block_Bytes_Offset);
    entry.Date = Word_At(at + Date_Offset);
    return entry;
}

void Put_Entry(Directory_Buffer& d, uint16_t index, const Directory_Entry& entry) {
    if (index < 1 || index > Directory_Buffer::Max_Files)
        return;
    uint8_t* at = d.Bytes_ + Directory_Buffer::Entry_Bytes * index;
    Put_Word(at + First_Block_Offset, entry.First_Block);
    Put_Word(at + End_Block_Offset, entry.End_Block);
    Put_Word(at + File_Kind_Offset, entry.File_Kind);
    at[File_Name_Offset] = entry.File_Name.Length;
    std::memcpy(at + File_Name_Offset + 1, entry.File_Name.Chars.data(), File_Name_Capacity);
    Put_Word(at + Last_Block_Bytes_Offset, entry.Last_Block_Bytes);
    Put_Word(at + Date_Offset, entry.Date);
}

Volume_Header Header(const Directory_Buffer& d) {
    Volume_Header header;
    header.First_Block = Signed_Word_At(d.Bytes_ + First_Block_Offset);
    header.Directory_End = Signed_Word_At(d.Bytes_ + End_Block_Offset);
    header.Kind = Signed_Word_At(d.Bytes_ + File_Kind_Offset);
    header.Name_Length = d.Bytes_[Volume_Name_Offset];
    header.Blocks = Signed_Word_At(d.Bytes_ + Volume_Blocks_Offset);
    header.File_Count = Signed_Word_At(d.Bytes_ + File_Count_Offset);
    header.Date = Word_At(d.Bytes_ + Volume_Date_Offset);
    return header;
}

// Only the last five characters count: a dot and one of the seven suffixes, case kept.
File_Class Classify_Name(units::LString_Ref name) {
    const int n = name.Length;
    if (n <= 5)
        return File_Class::OTHER;
    if (name.Chars[n - 5] != '.')
        return File_Class::OTHER;
    const std::string_view suffix(reinterpret_cast<const char*>(name.Chars + n - 4), 4);
    struct Suffix_Class {
        std::string_view Suffix;
        File_Class Class;
    };
    static constexpr Suffix_Class Classes[] = {
        {"SASU", File_Class::SASU}, {"SADA", File_Class::SADA}, {"TASU", File_Class::TASU},
        {"TADA", File_Class::TADA}, {"STSU", File_Class::STSU}, {"STDA", File_Class::STDA},
        {"TEXT", File_Class::TEXT},
    };
    for (const Suffix_Class& entry : Classes) {
        if (suffix == entry.Suffix)
            return entry.Class;
    }
    return File_Class::OTHER;
}

bool Same_File_Name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

}  // namespace volume
