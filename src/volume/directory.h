#pragma once

#include <cstdint>
#include <string_view>

#include "units/lstring.h"
#include "volume/volume.h"

namespace volume {

enum class File_Class : uint8_t {
    TEXT = 0,
    SASU = 1,
    SADA = 2,
    TASU = 3,
    TADA = 4,
    STSU = 5,
    STDA = 6,
    OTHER = 7
};

// The p-System's file kinds, the word at offset 4 of an entry. 0 is also the kind of the
// volume header; 8 marks a subsidiary directory.
namespace Kind {
inline constexpr int16_t Untyped = 0;
inline constexpr int16_t Bad = 1;
inline constexpr int16_t Code = 2;
inline constexpr int16_t Text = 3;
inline constexpr int16_t Info = 4;
inline constexpr int16_t Data = 5;
inline constexpr int16_t Graf = 6;
inline constexpr int16_t Foto = 7;
inline constexpr int16_t Secure = 8;
}  // namespace Kind

// One p-System directory entry as stored (26 bytes), decoded.
struct Directory_Entry {
    int16_t First_Block = 0;
    int16_t End_Block = 0;
    int16_t File_Kind = 0;
    units::LString<15> File_Name;  // a length byte above 15 is taken as 15
    int16_t Last_Block_Bytes = 0;
    uint16_t Date = 0;
};

// One request of four sectors (head 0, track 0, sectors 3 to 6) with up to three tries. A
// drive whose volume is read from its directory's copy (Volume::Directory_Copy) has blocks 6
// to 9 read instead, each with up to three tries.
void Read_Directory(Volume& v);

// Read_Directory with its result handed back: whether the directory was read, and the
// BIOS status of the last try when it was not.
struct Directory_Read {
    bool Read = false;
    uint8_t BIOS_Status = 0;
};
Directory_Read Load_Directory(Volume& v);

// The volume header's fields. A name length above 7 is taken as 7.
units::LString<7> Volume_Name(const Volume& v);
// A count above 77, which only a damaged directory holds, is taken as 77; a negative word
// as 0.
uint16_t File_Count(const Volume& v);
// Entry index counts from 1 to File_Count.
Directory_Entry Entry(const Volume& v, uint16_t index);

// The same of a directory read elsewhere (the start-up's look at an image).
units::LString<7> Volume_Name(const Directory_Buffer& d);
uint16_t File_Count(const Directory_Buffer& d);
Directory_Entry Entry(const Directory_Buffer& d, uint16_t index);

// The volume header's words as stored, which the dialogues do not read: they tell a
// directory from other bytes.
struct Volume_Header {
    int16_t First_Block = 0;    // 0
    int16_t Directory_End = 0;  // the block after the directory, 6
    int16_t Kind = 0;           // 0
    uint8_t Name_Length = 0;    // the length byte as stored
    int16_t Blocks = 0;         // blocks on the volume
    int16_t File_Count = 0;     // as stored
    uint16_t Date = 0;          // the volume's date, a date word as a file's is
};
Volume_Header Header(const Directory_Buffer& d);

// Stores an entry into slot index (1 to 77) of a directory, as the p-System lays it out: the
// recovered files are converted from a directory of their own, made so.
void Put_Entry(Directory_Buffer& d, uint16_t index, const Directory_Entry& entry);

File_Class Classify_Name(units::LString_Ref name);

// Whether two stored names are one name to the p-System, whose filer upper-cases every
// name it is given: equal when the letters a to z are taken as A to Z; other bytes as they
// are.
bool Same_File_Name(std::string_view a, std::string_view b);

}  // namespace volume
