#pragma once

// Words for what a conversion came to, where both front ends say it in a line on
// standard error: the scripted commands for every file, the menu program after its
// fatal stop. The menu's screens keep their own messages.

#include <string>
#include <string_view>

#include "volume/directory.h"
#include "volume/outcome.h"

namespace convert {

// What became of the incomplete output after a failed write or the fatal stop:
// "OUT.TXT removed".
std::string Removal_Text(const volume::Conversion_Outcome& outcome, std::string_view output);

// The fatal stop: why the file ran short, and what became of its output. text: the TEXT
// conversion, else the data conversion.
std::string Too_Short_Text(const volume::Conversion_Outcome& outcome, bool text,
                           const volume::Directory_Entry& entry, std::string_view output);

}  // namespace convert
