#include "convert/text.h"

#include <algorithm>
#include <cstring>

#include "convert/field.h"
#include "convert/output_file.h"
#include "volume/block_reader.h"
#include "volume/byte_runs.h"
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
    const int tabs = blanks / 8, rest = blanks % 8;
    uint16_t room = 0;
    uint8_t* to = volume::Output_Room(v, room);
    if (tabs + rest > room) {
        volume::Put_Repeated(v, TAB, tabs);
        volume::Put_Repeated(v, Blank, rest);
        return;
    }
    // Within the output block: no write comes before the last byte of the indentation.
    std::memset(to, TAB, static_cast<std::size_t>(tabs));
    std::memset(to + tabs, Blank, static_cast<std::size_t>(rest));
    volume::Fill_Output(v, static_cast<uint16_t>(tabs + rest));
}

// Whether a byte is other than copied: the fill, a line's end, an indentation.
inline bool Converted(uint8_t b) {
    return b == NUL || b == CR || b == DLE;
}

// How many of the n bytes at p come before the first one that is converted.
uint16_t Plain_Run(const uint8_t* p, uint16_t n) {
    std::size_t i = 0;
    for (;;) {
        i += volume::Run_Not_Below(p + i, n - i, DLE + 1);
        if (i == n || Converted(p[i]))
            return static_cast<uint16_t>(i);
        ++i;  // TAB, LF, FF and the other control bytes go out as they are
    }
}

// The counted bytes that the source block still holds after the current one, as many as
// the conversion may take with it before the next Read_Block is due.
const uint8_t* Counted_Held(volume::Volume& v, uint16_t& count) {
    const uint8_t* held = volume::Source_Held(v, count);
    if (count > v.Conversion.Bytes_Left)
        count = static_cast<uint16_t>(v.Conversion.Bytes_Left);
    return held;
}

// The current byte c is plain: it goes out with the plain bytes after it, as far as the
// source block holds them and the output block takes them. Between two of them no block is
// read or written, so they take one pass where a byte at a time would take one each; the
// last may fill the output block, whose write then comes after it, as it would.
void Copy_Plain(volume::Volume& v, uint8_t c) {
    uint16_t held = 0, room = 0;
    const uint8_t* from = Counted_Held(v, held);
    uint8_t* to = volume::Output_Room(v, room);
    const uint16_t more = Plain_Run(from, std::min<uint16_t>(held, room - 1));
    to[0] = c;
    std::memcpy(to + 1, from, more);
    volume::Take_Source(v, more);
    v.Conversion.Bytes_Left -= more;
    volume::Fill_Output(v, static_cast<uint16_t>(1 + more));
}

// The current byte is fill: the fill after it in the source block goes with it.
void Skip_Fill(volume::Volume& v) {
    uint16_t held = 0;
    const uint8_t* from = Counted_Held(v, held);
    const auto more = static_cast<uint16_t>(volume::Run_Of(from, held, NUL));
    volume::Take_Source(v, more);
    v.Conversion.Bytes_Left -= more;
}

}  // namespace

// Each byte taken is converted; then the loop stops after a lost write (the file is removed
// afterwards) or takes the next. Plain bytes and fill go in runs that end before the next
// block read or write, so each read, each write, a lost write and the fatal stop come at
// the byte where one byte at a time would bring them (streams.h).
void Expand_Text(volume::Volume& v) {
    volume::Conversion_State& s = v.Conversion;
    if (s.Bytes_Left > 0) {
        uint8_t c = Take(v);
        while (!s.Write_Failed()) {
            if (c == DLE) {
                if (s.Bytes_Left > 0)
                    Expand_Indent(v, Take(v));
            } else if (c == CR) {
                if (!v.Lf_Line_Ends)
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
            } else if (c == NUL) {
                Skip_Fill(v);
            } else {
                Copy_Plain(v, c);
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
