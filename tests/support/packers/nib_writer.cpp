#include "packers/nib_writer.h"

#include <algorithm>
#include <stdexcept>

namespace packers {

namespace {

constexpr std::size_t Track_Nibbles = 6656;

// The nibbles a drive's shift register latches from the cells: zeros skipped until a one,
// which is the high bit of the next nibble of 8 cells.
std::vector<uint8_t> Latched(const encoders::Cells& cells) {
    std::vector<uint8_t> nibbles;
    for (uint32_t i = 0; i + 8 <= cells.Bit_Count;) {
        if (!cells.Get(i)) {
            ++i;
            continue;
        }
        uint8_t nibble = 0;
        for (int bit = 0; bit < 8; ++bit)
            nibble = static_cast<uint8_t>(nibble << 1 | cells.Get(i + bit));
        nibbles.push_back(nibble);
        i += 8;
    }
    return nibbles;
}

}  // namespace

std::vector<uint8_t> Nib_Image(const std::vector<uint8_t>& blocks,
                               const std::function<void(encoders::Gcr_Track&)>& change) {
    if (blocks.size() != 280 * 512)
        throw std::runtime_error("a NIB image holds a volume of 280 blocks");
    std::vector<uint8_t> image;
    for (int t = 0; t < 35; ++t) {
        encoders::Gcr_Track track;
        track.Track = static_cast<uint8_t>(t);
        for (int physical = 0; physical < 16; ++physical) {
            // Block i of a track is physical sectors 2i and 2i + 1 of ProDOS's numbering,
            // which holds the even physical sectors first (0, 2, ... 14, 1, 3, ... 15).
            const int slot = physical % 2 == 0 ? physical / 2 : 8 + physical / 2;
            encoders::Gcr_Sector sector;
            sector.Physical = static_cast<uint8_t>(physical);
            std::copy_n(blocks.begin() + t * 4096 + slot * 256, 256, sector.Bytes.begin());
            track.Sectors.push_back(sector);
        }
        if (change)
            change(track);
        std::vector<uint8_t> nibbles = Latched(encoders::Encode_Gcr_Track(track));
        if (nibbles.size() > Track_Nibbles)
            throw std::runtime_error("a GCR track longer than a NIB track");
        nibbles.resize(Track_Nibbles, 0xFF);
        image.insert(image.end(), nibbles.begin(), nibbles.end());
    }
    return image;
}

}  // namespace packers
