#include "support/imd_writer.h"

#include <string>

#include "volume_builder.h"

namespace test_support {

std::vector<uint8_t> Imd_Image(const std::vector<uint8_t>& raw,
                               const std::vector<Imd_Damage>& damage) {
    const std::string header = "IMD 1.18: 22/12/2026 12:00:00\r\npsconv test image\x1A";
    std::vector<uint8_t> image(header.begin(), header.end());
    for (int cylinder = 0; cylinder < 40; ++cylinder) {
        for (int head = 0; head < 2; ++head) {
            std::vector<int> sectors;
            for (int sector = 1; sector <= 8; ++sector) {
                bool missing = false;
                for (const Imd_Damage& d : damage) {
                    missing |=
                        d.Missing && d.Cylinder == cylinder && d.Head == head && d.Sector == sector;
                }
                if (!missing)
                    sectors.push_back(sector);
            }
            // Mode 5 is 250 kbit/s MFM, the rate of a double-density 5.25-inch disk.
            image.insert(image.end(),
                         {5, static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head),
                          static_cast<uint8_t>(sectors.size()), 2});
            for (int sector : sectors)
                image.push_back(static_cast<uint8_t>(sector));
            for (int sector : sectors) {
                bool unavailable = false;
                for (const Imd_Damage& d : damage) {
                    unavailable |= !d.Missing && d.Cylinder == cylinder && d.Head == head &&
                                   d.Sector == sector;
                }
                if (unavailable) {
                    image.push_back(0);
                    continue;
                }
                image.push_back(1);
                const size_t offset =
                    static_cast<size_t>(((cylinder * 2 + head) * 8 + sector - 1) * 512);
                image.insert(image.end(), raw.begin() + static_cast<long>(offset),
                             raw.begin() + static_cast<long>(offset + 512));
            }
        }
    }
    return image;
}

std::vector<Imd_Damage> Unavailable_Blocks(const std::vector<int>& blocks) {
    std::vector<Imd_Damage> damage;
    for (const int block : blocks) {
        const builder::Physical_Sector place = builder::Block_To_Sector(block);
        damage.push_back({place.Track, place.Head, place.Sector, false});
    }
    return damage;
}

}  // namespace test_support
