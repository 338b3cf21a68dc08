#pragma once

// The order in which list shows a volume's entries.

#include <cstdint>
#include <vector>

#include "cli/arguments.h"
#include "volume/volume.h"

namespace cli {

// Entry indexes 1 to File_Count in the order of the key, ties in directory order. Names
// go without regard to case, then byte for byte; entries with no date or no sensible size
// come after the others.
std::vector<uint16_t> Listing_Order(const volume::Volume& v, Sort_Key key);

}  // namespace cli
