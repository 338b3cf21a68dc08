#pragma once

#include "volume/volume.h"

namespace convert {

// The header block of a data or setup file: version byte 12 and "13 Dec 84" stamped in,
// the source version kept in File_Version.
void Convert_Header(volume::Volume& v);

}  // namespace convert
