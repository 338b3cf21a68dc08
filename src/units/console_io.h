#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "units/lstring.h"
#include "units/screen.h"

namespace units {

// Text on the console, beside SCREEN, for every layer that writes to the screen: the
// dialogues' questions, and the converters' and block reader's messages.

// Places the cursor and writes text (at most 49 characters), with no line end.
void Write_At(SCREEN& screen, uint8_t row, uint8_t column, std::string_view text);
void Write_At(SCREEN& screen, uint8_t row, uint8_t column, LString_Ref text);

// Standard output at the cursor.
void Write_Text(platform::Machine& machine, std::string_view text);
void Write_Text(platform::Machine& machine, LString_Ref text);
// A line end (CR LF).
void Write_Line_End(platform::Machine& machine);

// A number in hexadecimal, width characters, right-aligned with leading zeros, digits A to
// F in upper case: 80h in 14 characters is twelve zeros and 80.
std::string Hex_Field(uint32_t value, int width);

// One typed line (throws platform::End_Of_Input at end of input).
std::string Read_Line(platform::Machine& machine);

}  // namespace units
