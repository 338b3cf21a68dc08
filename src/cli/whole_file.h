#pragma once

// A file that a command makes whole in memory (an image of a medium, its mapfile, a
// picture), written as every output file is: under a hidden temporary beside its name,
// which it takes only when it is whole and closed, replacing nothing unless --force says
// so (platform::New_File, new-files-notes.md); so nothing but a whole file ever has the
// name, and a signal removes the temporary.

#include <cstdint>
#include <span>
#include <string>

#include "cli/session.h"

namespace cli {

// Why nothing is to be written under path (as the user gave it, and as messages show it):
// something has the name that is never replaced, or that only force replaces. Empty when
// the file may be written. Asked before the work too, so that none is done for nothing.
std::string Output_Refusal(Session& s, const std::string& path, bool force);

// Writes the file: empty, or the one line that says why nothing was written under its name.
// What has the name by the time the file takes it is looked at again: with force a file
// (read-only too) or a symbolic link to one (the link itself) gives way, nothing else does.
std::string Write_Whole_File(Session& s, const std::string& path, std::span<const uint8_t> bytes,
                             bool force);

}  // namespace cli
