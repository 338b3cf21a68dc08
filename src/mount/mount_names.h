#pragma once

// The host names under which a mount shows the names of a volume: the name itself where it
// is a plain host name, else escaped; names given twice told apart. Rules: mount-notes.md.

#include <string>
#include <string_view>
#include <vector>

namespace mount {

// A name from the disk (code page 437 bytes) as a host name in UTF-8: its characters as DOS
// writes them on the host when names::Check_Plain_Name takes the name; otherwise every byte
// that makes it no plain name, and every %, as %XX (a leading dot too, so .. is %2E.), and
// the empty name as %.
std::string Host_Name(std::string_view dos_name);

// Makes the names of one folder distinct, in place: the first of a name, in the order
// given, keeps it; each later one takes ~2, ~3, ... before its extension (SORT~2.TEXT), the
// first such name that no other file of the folder has.
void Tell_Apart(std::vector<std::string>& names);

}  // namespace mount
