#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "volume/volume.h"

namespace convert {

// Converts the TEXT file of directory entry entry_index into a new DOS file dos_name:
// header blocks skipped, DLE indentation to TABs and blanks, CR to CR LF (to LF with
// Volume::Lf_Line_Ends), NUL dropped.
void Convert_Text_File(volume::Volume& v, const units::LString<80>& dos_name, uint16_t entry_index);

// The text expansion loop (Field_Text): Bytes_Left source bytes, then the final partial write.
void Expand_Text(volume::Volume& v);

}  // namespace convert
