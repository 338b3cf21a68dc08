#pragma once

// One KryoFlux stream file (a track's flux, as DTC writes trackCC.H.raw): its codes, its
// out-of-band blocks, and its revolutions between the index pulses. flux-formats-notes.md
// ("KryoFlux") has the codes and the blocks.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/track_capture.h"

namespace image {

// The sample clock of the KryoFlux board: 18432000 x 73 / 14 / 2 Hz, unless the stream's
// KFInfo block says another (sck=).
inline constexpr double Kryoflux_Sample_Hz = 18432000.0 * 73 / 14 / 2;

// The stream's flux into capture: its whole revolutions (from one index to the next; the
// flux before the first and after the last is left out), the tick its sample clock gives,
// and what it holds amiss (stream positions that disagree with the bytes before them, a
// stream end that reports a fault, blocks cut short).
void Read_Kryoflux_Stream(std::span<const uint8_t> stream, Track_Capture& capture);

// Whether the bytes begin as a stream file does: an out-of-band block of a kind a stream
// holds, whose codes and blocks then run well to the end or to a block that ends it.
bool Is_Kryoflux_Stream(const uint8_t* content, std::size_t length, uint64_t size);

}  // namespace image
