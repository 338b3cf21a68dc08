#pragma once

#include <cstdint>
#include <vector>

namespace test_support {

// Writes an ImageDisk image of a 2 x 40 x 8 x 512 floppy from a raw image in alternating
// side order, with chosen sectors stored as "unavailable" (no data record) or left out of
// their track altogether, as damaged archive images hold them.
struct Imd_Damage {
    int Cylinder, Head, Sector;
    bool Missing;  // true: not in the track at all; false: present, data unavailable
};

std::vector<uint8_t> Imd_Image(const std::vector<uint8_t>& raw,
                               const std::vector<Imd_Damage>& damage);

// The damage that makes these blocks of the PC floppy (by the p-System's block mapping)
// present but unavailable.
std::vector<Imd_Damage> Unavailable_Blocks(const std::vector<int>& blocks);

}  // namespace test_support
