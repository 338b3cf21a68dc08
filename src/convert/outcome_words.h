#pragma once

// Words for what a conversion came to, where both front ends say it in a line on
// standard error: the scripted commands for every file, the menu program after its
// fatal stop. The menu's screens keep their own messages.

#include <string>
#include <string_view>

#include "volume/directory.h"
#include "volume/outcome.h"

namespace convert {

// What the output name holds when a conversion fails: nothing of the new file, the file
// that was there before (which a new one was to replace), or the bytes written so far,
// where the output is a stream (a pipe, a terminal).
enum class Left_Under_Name { Nothing, Old_File, Stream };

// What became of the incomplete output after a failed write or the fatal stop:
// "OUT.TXT removed", "the existing OUT.TXT is kept as it was", "its first 1024 bytes went
// to standard output".
std::string Removal_Text(const volume::Conversion_Outcome& outcome, std::string_view output,
                         Left_Under_Name left = Left_Under_Name::Nothing);

// The fatal stop: why the file ran short, and what became of its output. text: the TEXT
// conversion, else the data conversion.
std::string Too_Short_Text(const volume::Conversion_Outcome& outcome, bool text,
                           const volume::Directory_Entry& entry, std::string_view output,
                           Left_Under_Name left = Left_Under_Name::Nothing);

}  // namespace convert
