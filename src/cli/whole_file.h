#pragma once

// A file that a command makes whole in memory (an image of a medium, its mapfile, a
// picture), written as every output file is: under a hidden temporary beside its name,
// which it takes only when it is whole and closed (platform::New_File), so that nothing
// but a whole file ever has the name, and a signal removes the temporary.

#include <cstdint>
#include <span>
#include <string>

#include "cli/session.h"

namespace cli {

// path as the user gave it (messages show it so). What has the name already is left alone,
// or with force replaced when it is a file (read-only too) or a symbolic link (the link
// itself, never what it points at): never a directory, FIFO, socket or device. Empty, or
// the one line that says why nothing was written.
std::string Write_Whole_File(Session& s, const std::string& path, std::span<const uint8_t> bytes,
                             bool force);

}  // namespace cli
