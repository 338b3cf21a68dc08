#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "volume/volume.h"

namespace volume {

// The next source byte; loads the next block when In_Buffer is used up. Past Last_Block it
// writes the fatal stop's console text and throws Fatal_Stop.
uint8_t Get_Byte(Volume& v);
// Gathers B into Out_Buffer; the 512th byte writes the block to Out_Handle. A failed or
// short write is recorded in the conversion's outcome.
void Put_Byte(Volume& v, uint8_t b);
// Two bytes through unchanged; their little-endian word, signed.
int16_t Get_Word(Volume& v);
// The length byte and the characters of s.
void Put_String(Volume& v, units::LString_Ref s);

// Writes the first count bytes of Out_Buffer to Out_Handle (the final partial block of a
// TEXT file); a failed or short write is recorded in the conversion's outcome.
void Write_Out_Buffer(Volume& v, uint16_t count);
// Writes the first count bytes of In_Buffer, the block last read, to Out_Handle as they
// are (the raw copy); recorded in the outcome as Write_Out_Buffer records.
void Write_In_Buffer(Volume& v, uint16_t count);

}  // namespace volume
