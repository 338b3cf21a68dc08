#pragma once

// The checks that the shape of a volume is found by (shape.cpp): whether a reading of an
// image shows a sound directory, and whether what its files hold fits the reading. The
// rules and why: volume-shape-notes.md.

#include <cstdint>
#include <string>

#include "platform/disk/disk_images.h"
#include "volume/volume.h"

namespace volume::shape {

// Reads blocks 2 to 5 into the buffer; the status of the first that did not read, or 0.
uint8_t Read_Directory_Blocks(platform::Block_Source& source, Directory_Buffer& directory);

struct Directory_Check {
    bool Header_Sound = false;  // the header reads as a p-System volume's
    bool Sound = false;         // and the count, the claim and every entry too
    // The header is sound, but it claims more blocks than the image holds in the reading.
    bool Claims_Too_Many = false;
    int32_t Claimed = 0;  // the header's count of blocks on the volume
    std::string Why;      // the first fault found
};
// medium: the blocks the image holds in the reading.
Directory_Check Check_Directory(const Directory_Buffer& directory, int32_t medium);

struct Contents_Check {
    int Fits = 0;              // files whose contents fit the reading
    int Misfits = 0;           // files whose contents cannot be what their kind says
    bool File_Blocks = false;  // some file takes a block
    std::string First_Misfit;  // its name and why ("HELLO.TEXT is not text")
};
// The entries of a sound directory, read through the reading.
Contents_Check Check_Contents(platform::Block_Source& source, const Directory_Buffer& directory);

// Whether two readings give the same bytes for every block of every file of the directory.
bool Read_Alike(platform::Block_Source& a, platform::Block_Source& b,
                const Directory_Buffer& directory);

// A name from the disk as a message can show it: bytes outside 32 to 126 as '?'.
std::string Plain(std::string_view name);

}  // namespace volume::shape
