#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "volume/volume.h"

namespace volume {

// Every byte goes through the runs below: Get_Byte and Put_Byte are runs of one, and the
// field converters move longer runs, up to a block boundary at a time. A run ends where a
// block does, so each Read_Block and each block write happens at the byte where a byte at a
// time would have made it, in the same order, and the fatal stop comes at the same byte.

inline constexpr uint16_t Stream_Block_Bytes = 512;

// Loads the next source block, as Get_Byte does when In_Buffer is used up: past Last_Block
// (or the drive) it writes the fatal stop's console text and throws Fatal_Stop.
void Load_Next_Block(Volume& v);

// The source bytes of In_Buffer not yet handed out, from In_Index to the block's end (1 to
// 512 of them, count); the next block is loaded first when In_Buffer is used up. An index
// outside 1 to 512 is only possible before a converter has opened the streams; it is taken
// as a used-up block rather than read outside the buffer.
inline const uint8_t* Source_Run(Volume& v, uint16_t& count) {
    Conversion_State& c = v.Conversion;
    if (static_cast<uint16_t>(c.In_Index - 1) >= Stream_Block_Bytes)
        Load_Next_Block(v);
    count = static_cast<uint16_t>(Stream_Block_Bytes + 1 - c.In_Index);
    return c.In_Buffer + (c.In_Index - 1);
}
// The source bytes of In_Buffer not yet handed out (0 to 512 of them, count), without
// loading the next block: what a converter may look at beyond the byte it holds before the
// next Read_Block is due.
inline const uint8_t* Source_Held(Volume& v, uint16_t& count) {
    Conversion_State& c = v.Conversion;
    const uint16_t handed_out = static_cast<uint16_t>(c.In_Index - 1);
    if (handed_out >= Stream_Block_Bytes) {
        count = 0;
        return c.In_Buffer;
    }
    count = static_cast<uint16_t>(Stream_Block_Bytes - handed_out);
    return c.In_Buffer + handed_out;
}
// Hands out n bytes of the run that Source_Run or Source_Held gave.
inline void Take_Source(Volume& v, uint16_t n) {
    v.Conversion.In_Index = static_cast<uint16_t>(v.Conversion.In_Index + n);
}

// The free part of Out_Buffer, from Out_Index to the block's end (1 to 512 bytes, count).
// Likewise an Out_Index outside 1 to 512 is taken as an empty block.
inline uint8_t* Output_Room(Volume& v, uint16_t& count) {
    Conversion_State& c = v.Conversion;
    if (static_cast<uint16_t>(c.Out_Index - 1) >= Stream_Block_Bytes)
        c.Out_Index = 1;
    count = static_cast<uint16_t>(Stream_Block_Bytes + 1 - c.Out_Index);
    return c.Out_Buffer + (c.Out_Index - 1);
}
// Takes n bytes written into the room that Output_Room gave; when they fill the block, it is
// written to Out_Handle and Out_Buffer starts again. A failed or short write is recorded in
// the conversion's outcome.
void Write_Full_Block(Volume& v);
inline void Fill_Output(Volume& v, uint16_t n) {
    Conversion_State& c = v.Conversion;
    c.Out_Index = static_cast<uint16_t>(c.Out_Index + n);
    if (c.Out_Index > Stream_Block_Bytes)
        Write_Full_Block(v);
}

// The next source byte; loads the next block when In_Buffer is used up. Past Last_Block it
// writes the fatal stop's console text and throws Fatal_Stop.
inline uint8_t Get_Byte(Volume& v) {
    uint16_t count = 0;
    const uint8_t b = *Source_Run(v, count);
    Take_Source(v, 1);
    return b;
}
// Gathers B into Out_Buffer; the 512th byte writes the block to Out_Handle. A failed or
// short write is recorded in the conversion's outcome.
inline void Put_Byte(Volume& v, uint8_t b) {
    uint16_t count = 0;
    *Output_Room(v, count) = b;
    Fill_Output(v, 1);
}
// Two bytes through unchanged; their little-endian word, signed.
int16_t Get_Word(Volume& v);
// The length byte and the characters of s.
void Put_String(Volume& v, units::LString_Ref s);

// Copies count source bytes to the output unchanged.
void Copy_Bytes(Volume& v, int32_t count);
// Puts count bytes of the one value.
void Put_Repeated(Volume& v, uint8_t value, int32_t count);

// Writes the first count bytes of Out_Buffer to Out_Handle (the final partial block of a
// TEXT file); a failed or short write is recorded in the conversion's outcome.
void Write_Out_Buffer(Volume& v, uint16_t count);
// Writes the first count bytes of In_Buffer, the block last read, to Out_Handle as they
// are (the raw copy); recorded in the outcome as Write_Out_Buffer records.
void Write_In_Buffer(Volume& v, uint16_t count);

}  // namespace volume
