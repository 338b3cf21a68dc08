#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace image {

// Why a CopyQM file cannot be whole, or empty when its header and its data agree: the
// header's geometry is no disk at all, its run-length data ends before the sectors of every
// cylinder the header counts, or those sectors' CRC is not the header's. libdsk's CopyQM
// reader crashes on each of these (a read of a null pointer while it cleans up after the
// failed open), so it is never given such a file.
std::string Copyqm_Fault(std::span<const uint8_t> file);

}  // namespace image
