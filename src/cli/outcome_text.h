#pragma once

// The one line a scripted command writes for a conversion that did not go well, taken
// from the outcome the conversion recorded.

#include <string>
#include <string_view>

#include "convert/outcome_words.h"
#include "volume/directory.h"
#include "volume/outcome.h"

namespace cli {

// Which converter: the menu's TEXT conversion, its data conversion, or the raw copy.
enum class Conversion { Text, Data, Raw };

// The host's reason for a failure, from its errno: "Permission denied"; a full disk is
// "the disk is full", a file that reached the size limit "the file size limit is reached".
std::string Host_Cause(int host_errno);

// An entry that ends before it begins, in the blocks as every listing counts them: "its
// last block (4) comes before its first (10)".
std::string Reversed_Text(const volume::Directory_Entry& entry);

// Empty when the file was converted; otherwise what went wrong, naming the output file
// (as shown), the cause, and what the output name holds now.
std::string Outcome_Line(const volume::Conversion_Outcome& outcome, Conversion conversion,
                         const volume::Directory_Entry& entry, std::string_view output,
                         convert::Left_Under_Name left = convert::Left_Under_Name::Nothing);

// A TEXT conversion that made nothing of a file whose text takes bytes on the volume: the
// text holds no character, only zeros.
bool Text_Of_Zeros(const volume::Conversion_Outcome& outcome, Conversion conversion,
                   const volume::Directory_Entry& entry);

// What damaged a converted file: the blocks that did not read, or a text of zeros. Empty
// for a sound one.
std::string Damage_Text(const volume::Conversion_Outcome& outcome, Conversion conversion,
                        const volume::Directory_Entry& entry);

}  // namespace cli
