#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "volume/volume.h"

namespace convert {

// Converts the data or setup file of directory entry entry_index into a new DOS file
// dos_name: header, the class's layouts, zeros to the next 512-byte boundary.
void Convert_Data_File(volume::Volume& v, const units::LString<80>& dos_name, uint16_t entry_index);

}  // namespace convert
