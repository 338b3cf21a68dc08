#pragma once

// What the decoders' fuzz targets share: the promises every read of a track, every merge
// and every list of a track's oddities keep, checked on what came out of an input.

#include <cstdint>
#include <span>

#include "decode/bitstream.h"
#include "decode/track_read.h"

namespace fuzz {

enum class Encoding { Mfm, Gcr };

// Decodes each bitstream into its read and checks it; then merges the reads, finds the
// track's oddities and checks both.
void Decode_And_Check(Encoding encoding, std::span<const decode::Bitstream> bitstreams,
                      std::span<decode::Track_Read> reads);

}  // namespace fuzz
