// The MFM or the GCR decoder (DECODE_ENCODING) over bitstreams of any content, then the
// merge of their reads and the track's oddities.
//   byte 0      bit 0: the bitstreams are circular; bits 1-2: 1 to 3 reads (3 for 3);
//               bits 3-5: cells of the last byte left out
//   the rest    the bitstreams, one after the other, of equal size
//
// Promises checked (decode_checks.cpp): every field lies within its bits and its read's
// bytes, a good data field has its sector's size, every kept copy is a read's copy of that
// sector and is good exactly when the sector is readable.

#include <algorithm>
#include <memory>

#include "decode_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    static const auto reads = std::make_unique<decode::Track_Read[]>(3);
    const uint8_t flags = data[0];
    const size_t count = std::min(1 + ((flags >> 1) & 3), 3);
    const size_t each = (size - 1) / count;
    decode::Bitstream streams[3];
    for (size_t i = 0; i < count; ++i) {
        const uint32_t bits = static_cast<uint32_t>(each * 8);
        streams[i] = {{data + 1 + i * each, each},
                      bits - std::min<uint32_t>(bits, (flags >> 3) & 7),
                      (flags & 1) != 0};
    }
    fuzz::Decode_And_Check(fuzz::DECODE_ENCODING, {streams, count}, {reads.get(), 3});
    return 0;
}
