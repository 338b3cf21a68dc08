// The table of containers. What is taken from them, and why: image-formats-notes.md
// ("Compressed images and archives").

#include "image/containers.h"

#include <algorithm>

#include "image/image_readers.h"

namespace image {

namespace {

using namespace std::string_view_literals;
using platform::Archive_Reading;

// Each signature is that of the container's first bytes, as its format lays them down; a
// tar archive's is in its first header, at byte 257.
constexpr Container_Row Rows[] = {
    {"gzip", "a gzip file", Archive_Reading::Stream, {{{0, "\x1f\x8b\x08"}}}},
    {"bzip2", "a bzip2 file", Archive_Reading::Stream, {{{0, "BZh"}}}},
    {"xz",
     "an xz file",
     Archive_Reading::Stream,
     {{{0,
        "\xfd"
        "7zXZ\0"sv}}}},
    {"Zstandard", "a Zstandard file", Archive_Reading::Stream, {{{0, "\x28\xb5\x2f\xfd"}}}},
    {"LZ4", "an LZ4 file", Archive_Reading::Stream, {{{0, "\x04\x22\x4d\x18"}}}},
    {"lzip", "an lzip file", Archive_Reading::Stream, {{{0, "LZIP"}}}},
    {"compress (.Z)", "a compress (.Z) file", Archive_Reading::Stream, {{{0, "\x1f\x9d"}}}},
    {"zip", "a zip archive", Archive_Reading::Members, {{{0, "PK\x03\x04"}, {0, "PK\x05\x06"}}}},
    {"7-Zip", "a 7-Zip archive", Archive_Reading::Members, {{{0, "7z\xbc\xaf\x27\x1c"}}}},
    {"RAR", "a RAR archive", Archive_Reading::Members, {{{0, "Rar!\x1a\x07"}}}},
    {"tar", "a tar archive", Archive_Reading::Members, {{{257, "ustar"}}}},
};

}  // namespace

std::span<const Container_Row> Container_Rows() {
    return Rows;
}

const Container_Row* Container_Of(const uint8_t* content, std::size_t length) {
    for (const Container_Row& row : Rows) {
        for (const Signature& s : row.Signatures) {
            if (images::Matches(s, content, length))
                return &row;
        }
    }
    return nullptr;
}

uint64_t Largest_Image_Bytes() {
    uint64_t largest = images::Max_Read_Bytes;
    for (const Format_Row& row : Format_Rows())
        largest = std::max(largest, row.Largest_Bytes);
    return largest;
}

}  // namespace image
