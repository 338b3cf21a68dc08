#include "cells.h"

namespace encoders {

void Cells::Put(uint64_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
        if (Bit_Count % 8 == 0)
            Bytes.push_back(0);
        Set(Bit_Count++, (bits >> i) & 1);
    }
}

void Cells::Set(uint32_t i, bool one) {
    const uint8_t mask = static_cast<uint8_t>(0x80 >> (i % 8));
    Bytes[i / 8] = static_cast<uint8_t>(one ? Bytes[i / 8] | mask : Bytes[i / 8] & ~mask);
}

Cells Cells::Rotated(uint32_t by) const {
    Cells rotated;
    for (uint32_t i = 0; i < Bit_Count; ++i)
        rotated.Put(Get((i + by) % Bit_Count), 1);
    return rotated;
}

}  // namespace encoders
