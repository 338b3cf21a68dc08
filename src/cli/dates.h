#pragma once

// The p-System date of a file given to the file the commands write from it.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "cli/session.h"

namespace cli {

// Local midnight of the date word's day (volume::Decode_Date), so that a listing of the
// host directory shows the day the volume gives; none for a word of no date.
std::optional<std::time_t> Modification_Time(uint16_t date_word);

// Gives the file just written at host_path (where its DOS name resolved) the date word's
// day as its modification time, unless the session leaves dates alone or the word holds
// no date (the file then keeps the time it was written). Empty, or why it could not.
std::string Stamp_Date(Session& s, const std::string& host_path, uint16_t date_word);

}  // namespace cli
