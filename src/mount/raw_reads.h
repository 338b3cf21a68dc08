#pragma once

// A range of a file as stored, read through the block reader (three tries a block), so
// that a block that does not read is known and never handed out as the zeros it leaves.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "volume/directory.h"
#include "volume/volume.h"

namespace mount {

struct Raw_Read {
    std::size_t Bytes = 0;  // read into the buffer, from the offset on
    // The block at which the read stopped short because it did not read.
    std::optional<int16_t> Unreadable;
};

// Up to size bytes of the entry's raw copy (convert::Raw_Size bytes; the entry is one that
// convert::Raw_Refusal takes) from offset into out: the blocks in turn, up to the end of
// the file or the first that does not read.
Raw_Read Read_Raw(volume::Volume& v, const volume::Directory_Entry& e, uint64_t offset,
                  std::size_t size, uint8_t* out);

}  // namespace mount
