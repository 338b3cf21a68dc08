#pragma once

// get-all over several images in several worker processes, with the output of one job.

#include <cstddef>
#include <string>

#include "cli/arguments.h"
#include "cli/get_all_image.h"
#include "cli/session.h"

namespace cli {

// Converts the images side by side in up to jobs worker processes (jobs-notes.md): the
// same files, bytes, dates, subdirectories and marks as one job gives, each image's
// messages together and in the order of the images, the counts gathered into the session.
// Gives how many of the images, from the first, are done: all of them, unless no worker
// could be started, or every worker ended before the rest; those the caller converts in
// turn, with the same places.
std::size_t Convert_Side_By_Side(Session& s, const Options& o, const std::string& base,
                                 std::size_t jobs, Local_Places& places);

}  // namespace cli
