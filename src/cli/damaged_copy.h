#pragma once

// A conversion that holds bytes of blocks that did not read (or a TEXT file whose text is
// nothing but zeros) is kept apart from the sound files: under its name with ".damaged"
// (".damaged-2", ".damaged-3", ... when that is taken), with a map beside it (the same name
// and ".map") that says which bytes of it came from which unreadable blocks, in the form of
// GNU ddrescue's mapfile. damaged-copies-notes.md says why so.

#include <string>
#include <string_view>
#include <vector>

#include "volume/directory.h"
#include "volume/outcome.h"

namespace cli {

inline constexpr std::string_view Damaged_Mark = ".damaged";
inline constexpr std::string_view Map_Mark = ".map";

// The n-th name (from 1) of a damaged copy of the host name: NAME.damaged, NAME.damaged-2.
std::string Damaged_Name(std::string_view host_name, int n);

// Whether name is a damaged copy of host_name, or the map of one, the case of a to z aside.
bool Is_Damaged_Copy_Of(std::string_view name, std::string_view host_name);
// The names, of those given, that Is_Damaged_Copy_Of tells are of host_name.
std::vector<std::string> Damaged_Copies_Of(const std::vector<std::string>& names,
                                           std::string_view host_name);

// What the map says beside the blocks: where the copy came from.
struct Map_Source {
    std::string_view Image;
    std::string_view File;  // the p-System file's stored name
    const volume::Directory_Entry* Entry = nullptr;
    bool Text_Of_Zeros = false;  // its text held no character (nothing came out of it)
};

// The map of a damaged copy of size bytes, from what its conversion recorded.
std::string Damage_Map(const volume::Conversion_Outcome& outcome, const Map_Source& source);

// The damaged bytes as a sentence names them: "bytes 512 to 1023 (block 20)", up to a few
// ranges and then how many more.
std::string Damaged_Bytes_Text(const volume::Conversion_Outcome& outcome);

}  // namespace cli
