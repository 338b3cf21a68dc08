#pragma once

// Cells to sectors of the IBM MFM format, the PC floppy's: every ID field (C, H, R, N and
// its CRC) and the data field that follows it (FB, or F8 for deleted data, then 128 << N
// bytes and their CRC). The marks, the CRC and the pairing of the fields: decode-notes.md
// ("IBM MFM").

#include "decode/bitstream.h"
#include "decode/track_read.h"

namespace decode {

// Reads the cells into Out, which is cleared first. A circular stream's fields may run
// round its end; a revolution's fields end where it ends.
void Decode_Mfm(const Bitstream& cells, Track_Read& out);

}  // namespace decode
