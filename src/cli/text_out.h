#pragma once

// Bytes from a disk or the host, made safe to show on a terminal or to put in JSON.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "volume/usage.h"

namespace cli {

// A name from the disk as the menu's screen shows it: each byte its code page 437
// character, so no byte of a crafted name reaches the terminal as a control.
std::string Shown(std::string_view bytes);

// Shown, then padded with blanks to width characters as shown (a NUL shows as two).
std::string Shown_Padded(std::string_view bytes, std::size_t width);

// A name from the disk as one word of a shell's command line that get takes back for it:
// each byte its code page 437 character (in UTF-8), a byte that cannot be typed (a control
// byte) as ?, and a leading - as [-], so that the word is a pattern that finds the name;
// in single quotes when the shell would take any of it for more than itself.
std::string Shell_Word(std::string_view bytes);

// Host paths are the user's own; only their control bytes are made visible.
std::string Shown_Path(std::string_view path);

// A JSON string of bytes from a disk, in pure ASCII: control bytes (below 32, and 127) as
// \u00XX of their own value, bytes above 127 as \uXXXX of their code page 437 character.
std::string Json_Disk_String(std::string_view bytes);

// A JSON string, in pure ASCII, of a text the program made from disk bytes as Shown shows
// them (a sentence naming a file): every character beyond ASCII, and every control, as
// \uXXXX.
std::string Json_Shown_String(std::string_view utf8);

// A JSON string of a host path or message: control bytes escaped, the rest passed on as it
// is (host names and messages are UTF-8).
std::string Json_Host_String(std::string_view text);

// The commands' JSON: one array of an object per image.
void Write_Json_Array(std::ostream& out, const std::vector<std::string>& objects);
// Block ranges as [{"first": 54, "last": 639}, ...].
std::string Json_Block_Ranges(const std::vector<volume::Block_Range>& ranges);

}  // namespace cli
