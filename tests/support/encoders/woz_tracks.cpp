#include "woz_tracks.h"

#include <cstring>

namespace encoders {

namespace {

uint32_t Le(std::span<const uint8_t> b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

}  // namespace

std::optional<Cells> Woz2_Track(std::span<const uint8_t> file, int track) {
    if (file.size() < 12 || std::memcmp(file.data(), "WOZ2\xFF\x0A\x0D\x0A", 8) != 0)
        return std::nullopt;
    std::span<const uint8_t> tmap, trks;
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = Le(file, at + 4, 4);
        if (at + 8 + size > file.size())
            break;
        const std::span<const uint8_t> data = file.subspan(at + 8, size);
        if (std::memcmp(file.data() + at, "TMAP", 4) == 0)
            tmap = data;
        else if (std::memcmp(file.data() + at, "TRKS", 4) == 0)
            trks = data;
        at += 8 + size;
    }
    const size_t quarter = static_cast<size_t>(track) * 4;
    if (tmap.size() < 160 || trks.size() < 160 * 8 || quarter >= 160 || tmap[quarter] == 0xFF)
        return std::nullopt;
    const size_t entry = size_t{tmap[quarter]} * 8;
    const size_t start = size_t{Le(trks, entry, 2)} * 512;
    const size_t blocks = Le(trks, entry + 2, 2);
    const uint32_t bits = Le(trks, entry + 4, 4);
    if (start + blocks * 512 > file.size() || bits > blocks * 512 * 8)
        return std::nullopt;
    Cells cells;
    cells.Bytes.assign(file.begin() + static_cast<ptrdiff_t>(start),
                       file.begin() + static_cast<ptrdiff_t>(start + (bits + 7) / 8));
    cells.Bit_Count = bits;
    return cells;
}

}  // namespace encoders
