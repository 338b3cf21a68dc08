#pragma once

// psconv mount: the volume of an image as a read-only file system (FUSE), over the same
// session, block reader and converters as the other commands. What it shows, and how it
// ends: mount-notes.md.

#include "cli/arguments.h"
#include "cli/session.h"

namespace mount {

// Operands: the image and the mount point. Gives the exit status: 0 unmounted (or, in the
// background, mounted), 2 an image, mount point or FUSE that cannot be used, 128 + n ended
// by signal n after unmounting.
int Run_Mount(cli::Session& s, const cli::Options& o);

}  // namespace mount
