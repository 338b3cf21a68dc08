#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "volume/directory.h"
#include "volume/outcome.h"
#include "volume/volume.h"

namespace convert {

// Copies the file of directory entry entry_index into a new DOS file dos_name as it is
// stored, whatever its kind: its blocks from the first to the one before End_Block, the
// last cut to Last_Block_Bytes. A block that does not read is written as the zeros the
// block reader leaves, and recorded in the outcome, as in every conversion. An entry whose
// blocks make no sense is refused before anything is created.
void Convert_Raw_File(volume::Volume& v, const units::LString<80>& dos_name, uint16_t entry_index);

// Whether the raw copy takes the entry: Bad_Extent for blocks that end before they begin or
// leave the volume, Bad_Last_Block for a last block of no byte or more than its 512, else
// None.
volume::Refusal Raw_Refusal(const volume::Volume& v, const volume::Directory_Entry& e);

// The bytes of the raw copy of an entry that Raw_Refusal takes.
uint32_t Raw_Size(const volume::Directory_Entry& e);

}  // namespace convert
