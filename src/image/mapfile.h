#pragma once

// A GNU ddrescue mapfile of a file that psconv wrote of what it read (an image of a
// medium's sectors, sector_image.h; a damaged conversion): what of it read and what did not,
// so that ddrescue's own tools (ddrescuelog, ddrescueview) show it and ddrescue merges a
// later capture into it. The one writer of the format: sector-image-notes.md.

#include <cstdint>
#include <string>
#include <vector>

#include "image/sector_image.h"

namespace image {

struct Mapfile_Run {
    uint64_t Position = 0;
    uint64_t Size = 0;
    char Status = '+';  // + read, - did not read (a bad sector), ? no sector there
    // Said after the run on its line; a run of no size is this comment alone, on a line of
    // its own (ddrescue's blocks have a size).
    std::string Comment = {};
};

// The image's units as runs of one status, in the order of their positions.
std::vector<Mapfile_Run> Mapfile_Runs(const Sector_Image& image);

// The mapfile: the comment lines (each without its "# "), the status line of a finished
// rescue, then the runs, which must follow each other without a gap.
std::string Mapfile_Text(const std::vector<std::string>& comments,
                         const std::vector<Mapfile_Run>& runs);

}  // namespace image
