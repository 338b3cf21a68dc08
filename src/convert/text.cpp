#include "convert/text.h"

#include "convert/field.h"
#include "convert/output_file.h"
#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume/streams.h"

namespace convert {

namespace {

constexpr uint8_t NUL = 0;
constexpr uint8_t TAB = 9;
constexpr uint8_t LF = 10;
constexpr uint8_t CR = 13;
constexpr uint8_t DLE = 16;
constexpr uint8_t Blank = 32;

// One counted byte of the text.
inline uint8_t Take(volume::Volume& v) {
    const uint8_t b = volume::Get_Byte(v);
    --v.Conversion.Bytes_Left;
    return b;
}

// The count byte after a DLE: 32 + the leading blanks of the line. A count below 32 is no
// indentation and goes out as it is.
void Expand_Indent(volume::Volume& v, uint8_t k) {
    if (k < Blank) {
        volume::Put_Byte(v, k);
        return;
    }
    const int blanks = k - Blank;
    for (int i = 0; i < blanks / 8; ++i)
        volume::Put_Byte(v, TAB);
    for (int i = 0; i < blanks % 8; ++i)
        volume::Put_Byte(v, Blank);
}

}  // namespace

void Expand_Text(volume::Volume& v) {
    volume::Conversion_State& s = v.Conversion;
    if (s.Bytes_Left > 0) {
        uint8_t c = Take(v);
        // A lost write makes the rest pointless; the file is removed afterwards.
        while (!s.Write_Failed()) {
            if (c == DLE) {
                if (s.Bytes_Left > 0)
                    Expand_Indent(v, Take(v));
            } else if (c == CR) {
                volume::Put_Byte(v, CR);
                volume::Put_Byte(v, LF);
                // The LF of a CR LF pair is already written; anything else is converted
                // as the next current byte.
                if (s.Bytes_Left > 0) {
                    const uint8_t next = Take(v);
                    if (next != LF) {
                        c = next;
                        continue;
                    }
                }
            } else if (c != NUL) {
                volume::Put_Byte(v, c);
            }
            if (s.Bytes_Left <= 0)
                break;
            c = Take(v);
        }
    }
    if (s.Out_Index > 1 && !s.Write_Failed())
        volume::Write_Out_Buffer(v, s.Out_Index - 1);
}

void Convert_Text_File(volume::Volume& v, const units::LString<80>& dos_name,
                       uint16_t entry_index) {
    Begin_Conversion(v);
    const volume::Directory_Entry e = volume::Entry(v, entry_index);
    if (!Create_Output(v, dos_name))
        return;

    volume::Conversion_State& s = v.Conversion;
    // The first two blocks are the editor's text header.
    s.Start_Block = static_cast<int16_t>(e.First_Block + 2);
    s.Last_Block = static_cast<int16_t>(e.End_Block - 1);
    Run_Removing_On_Stop(v, dos_name, [&] {
        s.Current_Block = s.Start_Block;
        s.Out_Index = 1;
        volume::Read_Block(v);
        s.Bytes_Left =
            (int32_t{s.Last_Block} - int32_t{s.Start_Block}) * 512 + int32_t{e.Last_Block_Bytes};
        Convert_Field(v, 0, Field_Kind::Field_Text);
    });
    Finish_Output(v, dos_name);
}

}  // namespace convert
