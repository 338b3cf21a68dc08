#pragma once

// The files an image comes in: compressed (gzip, xz, bzip2, ...) or inside an archive (zip,
// tar, 7-Zip, ...), told by their signatures, one row each, and read through libarchive.
// What is taken from them, and why: image-formats-notes.md ("Compressed images and
// archives").

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/formats.h"
#include "platform/disk/archives.h"

namespace image {

struct Container_Row {
    std::string_view Called;       // as the manual page lists it: "gzip", "7-Zip"
    const char* Description = "";  // in messages: "a gzip file"
    platform::Archive_Reading Reading = platform::Archive_Reading::Stream;
    std::array<Signature, 2> Signatures = {};
};

// Every row, compressions first.
std::span<const Container_Row> Container_Rows();
// The row whose signature the content (a file's first bytes) carries, or none.
const Container_Row* Container_Of(const uint8_t* content, std::size_t length);

// The most bytes a container may expand an image to: the largest file of any format of the
// table. More is refused before it is held (a damaged or hostile file: a decompression bomb).
uint64_t Largest_Image_Bytes();

}  // namespace image
