#pragma once

// The one line a scripted command writes for a conversion that did not go well, taken
// from the outcome the conversion recorded.

#include <string>
#include <string_view>

#include "volume/directory.h"
#include "volume/outcome.h"

namespace cli {

// Which converter: the menu's TEXT conversion, its data conversion, or the raw copy.
enum class Conversion { Text, Data, Raw };

// The host's reason for a failure, from its errno: "Permission denied"; a full disk is
// "the disk is full".
std::string Host_Cause(int host_errno);

// Empty when the file was converted whole; otherwise what happened, naming the output
// file (as shown) and the cause.
std::string Outcome_Line(const volume::Conversion_Outcome& outcome, Conversion conversion,
                         const volume::Directory_Entry& entry, std::string_view output);

}  // namespace cli
