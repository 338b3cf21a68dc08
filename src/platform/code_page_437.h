#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Code page 437, the PC's character set: what its screen shows for a byte, and the way
// back from the host's UTF-8. One table serves both directions.

// The Unicode character that the PC shows for a byte (the control bytes as their glyphs).
// Byte 0 is a blank.
char32_t Cp437_Code(uint8_t byte);
// The same as UTF-8.
std::string Cp437_To_Utf8(uint8_t byte);

// Text from the host (UTF-8) as code page 437 bytes. ASCII stays as it is; a character the
// code page has above 127 becomes that byte; a character it lacks becomes '?'. Bytes that
// are no UTF-8 at all are kept as they are when keep_stray_bytes is true (a script may send
// the code page's own bytes), else they become '?' too.
std::string Utf8_To_Cp437(std::string_view utf8, bool keep_stray_bytes);

// A host file name as DOS sees it: as Utf8_To_Cp437, and a control byte, which no DOS name
// holds, also becomes '?'.
std::string Host_Name_To_DOS(std::string_view host_name);
// A DOS name as the host spells it: bytes above 127 become their UTF-8 characters.
std::string DOS_Name_To_Host(std::string_view dos_name);

}  // namespace platform
