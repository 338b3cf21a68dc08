#include "image/block_layout.h"

#include <algorithm>
#include <cstring>

// The tables and the reasons behind them: block-orders-notes.md.

namespace image {

namespace {

// Apple 5.25" disks: 8 blocks a track. Block i of a track is the physical sectors
// Apple_Block_Sector[2i] and [2i + 1]: the ProDOS order of the track's sectors, which Apple
// Pascal shares (a .po image holds them so).
constexpr int Apple_Track_Blocks = 8;
constexpr int Apple_Block_Sector[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};

}  // namespace

Block_Sectors Sectors_Of_Block(Block_Layout layout, int32_t block) {
    Block_Sectors sectors;
    switch (layout) {
        case Block_Layout::Pc_Floppy: {
            const Drive_Address a = Place_On_Drive(platform::Floppy_Geometry, block);
            sectors.At[0] = {a.Track, a.Head, a.Sector};
            break;
        }
        case Block_Layout::Apple_16: {
            // Rounded down, so that a block before 0 lies on a track before 0.
            const int track = static_cast<int>(block >= 0 ? block / Apple_Track_Blocks
                                                          : (block + 1) / Apple_Track_Blocks - 1);
            const int within = static_cast<int>(block - int32_t{track} * Apple_Track_Blocks);
            sectors.Count = 2;
            for (int half = 0; half < 2; ++half)
                sectors.At[half] = {track, 0, Apple_Block_Sector[2 * within + half]};
            break;
        }
        case Block_Layout::Linear:
            sectors.At[0] = {0, 0, static_cast<int>(block)};
            break;
    }
    return sectors;
}

Block_Part Block_Of_Sector(Block_Layout layout, const Sector_Address& at) {
    switch (layout) {
        case Block_Layout::Pc_Floppy:
            return {Block_On_Drive(platform::Floppy_Geometry, at.Cylinder, at.Head, at.Sector), 0};
        case Block_Layout::Apple_16:
            if (at.Cylinder < 0 || at.Head != 0)
                break;
            for (int slot = 0; slot < 16; ++slot) {
                if (Apple_Block_Sector[slot] == at.Sector)
                    return {at.Cylinder * Apple_Track_Blocks + slot / 2, slot % 2};
            }
            break;
        case Block_Layout::Linear:
            if (at.Cylinder == 0 && at.Head == 0 && at.Sector >= 0 && at.Sector < Max_Volume_Blocks)
                return {at.Sector, 0};
            break;
    }
    return {};
}

int32_t Medium_Blocks(const Medium_Geometry& g) {
    const int64_t bytes = int64_t{g.Cylinders} * g.Heads * g.Sectors * g.Sector_Bytes;
    return static_cast<int32_t>(std::clamp<int64_t>(bytes / Block_Bytes, 0, Max_Volume_Blocks));
}

uint8_t Layout_Reading::Read_Block(int32_t block, uint8_t* buffer) {
    uint8_t status = BIOS_Status::Sector_Not_Found;
    if (block >= 0 && block < Max_Volume_Blocks) {
        const Block_Sectors sectors = Sectors_Of_Block(Layout_, block);
        const int bytes = sectors.Sector_Bytes();
        status = BIOS_Status::Success;
        for (int i = 0; i < sectors.Count && status == BIOS_Status::Success; ++i) {
            const std::span<uint8_t> part(buffer + i * bytes, static_cast<std::size_t>(bytes));
            status = Map_.Read(sectors.At[i], part).Status;
        }
    }
    if (status != BIOS_Status::Success)
        std::memset(buffer, 0, Block_Bytes);
    return status;
}

}  // namespace image
