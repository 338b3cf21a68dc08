#pragma once

#include "volume/volume.h"

namespace convert {

// The record layouts of the two product sides.
void Convert_SA_Setup(volume::Volume& v);
void Convert_SA_Data(volume::Volume& v);
void Convert_TA_Setup(volume::Volume& v);
void Convert_TA_Data(volume::Volume& v);

}  // namespace convert
