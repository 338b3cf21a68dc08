#include "convert/header.h"

#include <string_view>

#include "convert/field.h"
#include "volume/block_reader.h"
#include "volume/streams.h"

namespace convert {

namespace {

// The DOS product reads version 12 files dated the day of this conversion's release.
constexpr uint8_t DOS_Version = 12;
constexpr std::string_view DOS_Date = "13 Dec 84";

}  // namespace

// Offsets of the header block: data-file-notes.md, "Header block".
void Convert_Header(volume::Volume& v) {
    volume::Conversion_State& s = v.Conversion;
    s.Out_Index = 1;
    s.Current_Block = s.Start_Block;
    volume::Read_Block(v);
    Convert_Field(v, 10, Field_Kind::Field_Copy);
    s.File_Version = volume::Get_Byte(v);
    volume::Put_Byte(v, DOS_Version);
    Convert_Field(v, 4, Field_Kind::Field_Copy);
    for (const char c : DOS_Date) {
        volume::Get_Byte(v);
        volume::Put_Byte(v, static_cast<uint8_t>(c));
    }
    Convert_Field(v, 488, Field_Kind::Field_Copy);
}

}  // namespace convert
