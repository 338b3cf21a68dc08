// The CopyQM header's fields used here (little-endian): sector size at 03h, sectors per
// track at 10h, heads at 12h, cylinders at 5Bh, the data's CRC at 5Ch, the comment's length
// at 6Fh; the run-length data begins after the 133-byte header and the comment. Each run is
// a signed 16-bit count: n > 0 literal bytes follow, n < 0 the next byte stands for -n bytes.
// The CRC is CRC-32's reflected table, but indexed by the low six bits of (byte ^ crc) only,
// as CopyQM computes it (measured: it matches the files libdsk writes and reads).
#include "image/copyqm_header.h"

#include <algorithm>
#include <array>

namespace image {

namespace {

constexpr std::size_t Header_Bytes = 133;

constexpr std::array<uint32_t, 64> Crc_Table = [] {
    std::array<uint32_t, 64> table{};
    for (uint32_t i = 0; i < table.size(); ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}();

uint32_t Crc_Step(uint32_t crc, uint8_t byte) {
    return Crc_Table[(byte ^ crc) & 0x3F] ^ (crc >> 8);
}

uint16_t Word_At(std::span<const uint8_t> file, std::size_t at) {
    return static_cast<uint16_t>(file[at] | file[at + 1] << 8);
}

}  // namespace

std::string Copyqm_Fault(std::span<const uint8_t> file) {
    if (file.size() < Header_Bytes)
        return "its header is cut short: " + std::to_string(file.size()) + " of 133 bytes";
    const uint64_t sector_bytes = Word_At(file, 0x03);
    const uint64_t sectors = Word_At(file, 0x10);
    const uint64_t heads = Word_At(file, 0x12);
    const uint64_t cylinders = file[0x5B];
    if (sector_bytes == 0 || sectors == 0 || heads == 0 || cylinders == 0)
        return "its header says " + std::to_string(cylinders) + " cylinders of " +
               std::to_string(heads) + " heads of " + std::to_string(sectors) + " sectors of " +
               std::to_string(sector_bytes) + " bytes";
    const uint64_t expected = sector_bytes * sectors * heads * cylinders;
    uint64_t decoded = 0;
    uint32_t crc = 0;
    std::size_t at = Header_Bytes + Word_At(file, 0x6F);
    while (decoded < expected && at + 2 <= file.size()) {
        const auto count = static_cast<int16_t>(Word_At(file, at));
        at += 2;
        if (count >= 0) {
            const std::size_t present = std::min<std::size_t>(count, file.size() - at);
            const auto used =
                static_cast<std::size_t>(std::min<uint64_t>(present, expected - decoded));
            for (std::size_t i = 0; i < used; ++i)
                crc = Crc_Step(crc, file[at + i]);
            decoded += used;
            at += present;
            if (present < static_cast<std::size_t>(count))
                break;
        } else {
            if (at >= file.size())
                break;
            const uint64_t run =
                std::min<uint64_t>(-static_cast<int32_t>(count), expected - decoded);
            for (uint64_t i = 0; i < run; ++i)
                crc = Crc_Step(crc, file[at]);
            decoded += run;
            ++at;
        }
    }
    if (decoded < expected)
        return "its data ends early: " + std::to_string(decoded) + " of the " +
               std::to_string(expected) + " bytes of its " + std::to_string(cylinders) +
               " cylinders";
    const uint32_t stored = Word_At(file, 0x5C) | static_cast<uint32_t>(Word_At(file, 0x5E)) << 16;
    if (crc != stored)
        return "its sectors' CRC is not the one its header holds: a byte of them is changed";
    return {};
}

}  // namespace image
