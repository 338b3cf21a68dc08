#include "hfe_writer.h"

#include <algorithm>

namespace encoders {

namespace {

uint8_t Reversed(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
    return r;
}

// A side's bytes in the order they are read, before each is turned round.
std::vector<uint8_t> Side_Bytes(const Cells& cells, int cylinder, int head, const Hfe_Options& o) {
    std::vector<uint8_t> bytes;
    const uint32_t whole = cells.Bit_Count / 8;
    if (o.Version == 1) {
        bytes.assign(cells.Bytes.begin(), cells.Bytes.begin() + whole);
        return bytes;
    }
    bytes = {0xF1, 0xF2, static_cast<uint8_t>(36000 / (2 * o.Bit_Rate))};
    for (uint32_t i = 0; i < whole; ++i) {
        bool weak = false;
        for (const Hfe_Weak& w : o.Weak)
            weak |= w.Cylinder == cylinder && w.Head == head && i >= w.First_Byte &&
                    i < w.First_Byte + w.Bytes;
        bytes.push_back(weak ? 0xF4 : cells.Bytes[i]);
    }
    if (const uint32_t left = cells.Bit_Count % 8; left != 0) {
        const uint8_t last = static_cast<uint8_t>(cells.Bytes[whole] >> (8 - left));
        bytes.insert(bytes.end(), {0xF3, static_cast<uint8_t>(8 - left), last});
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> Write_Hfe(const std::vector<std::array<Cells, 2>>& cylinders,
                               const Hfe_Options& o) {
    std::vector<uint8_t> out(1024, 0xFF);
    std::copy_n(o.Version == 3 ? "HXCHFEV3" : "HXCPICFE", 8, out.begin());
    out[8] = 0;
    out[9] = static_cast<uint8_t>(cylinders.size());
    out[10] = o.Sides;
    out[11] = o.Encoding;
    out[12] = static_cast<uint8_t>(o.Bit_Rate);
    out[13] = static_cast<uint8_t>(o.Bit_Rate >> 8);
    out[14] = 300 & 0xFF;
    out[15] = 300 >> 8;
    out[16] = 0x07;  // a generic Shugart interface
    out[17] = 1;
    out[18] = 1;  // the track list in block 1
    out[19] = 0;
    for (std::size_t c = 0; c < cylinders.size(); ++c) {
        std::array<std::vector<uint8_t>, 2> sides;
        for (int h = 0; h < 2; ++h)
            sides[h] = Side_Bytes(cylinders[c][h], static_cast<int>(c), h, o);
        const std::size_t length = std::max(sides[0].size(), sides[1].size());
        const std::size_t blocks = (length + 255) / 256;
        const std::size_t block = out.size() / 512;
        out[512 + 4 * c] = static_cast<uint8_t>(block);
        out[512 + 4 * c + 1] = static_cast<uint8_t>(block >> 8);
        out[512 + 4 * c + 2] = static_cast<uint8_t>(2 * length);
        out[512 + 4 * c + 3] = static_cast<uint8_t>((2 * length) >> 8);
        for (std::size_t b = 0; b < blocks; ++b) {
            for (int h = 0; h < 2; ++h) {
                for (std::size_t i = b * 256; i < (b + 1) * 256; ++i) {
                    // Filler past a side's end: gap bytes in version 1, NOPs in version 3.
                    const uint8_t filler = o.Version == 3 ? 0xF0 : 0x92;
                    out.push_back(Reversed(i < sides[h].size() ? sides[h][i] : filler));
                }
            }
        }
    }
    return out;
}

}  // namespace encoders
