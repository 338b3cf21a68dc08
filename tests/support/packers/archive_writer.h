#pragma once

// Compressed files and archives of test images, written by libarchive as the tools that
// users meet write them.

#include <cstdint>
#include <string>
#include <vector>

namespace packers {

enum class Packing { Gzip, Xz, Bzip2, Zip, Tar_Gz };

struct Packed_File {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// The files packed: one file compressed (Gzip, Xz, Bzip2; its name unused), or an archive.
std::vector<uint8_t> Packed(Packing how, const std::vector<Packed_File>& files);
// A gzip file of count zero bytes, made without holding them: a decompression bomb.
std::vector<uint8_t> Gzip_Of_Zeros(uint64_t count);

}  // namespace packers
