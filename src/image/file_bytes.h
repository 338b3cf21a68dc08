#pragma once

// Little-endian fields of an image file held in memory, read only where the file has them:
// the flux and bitstream readers check every offset a file gives before they use it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace image {

// Whether bytes at..at + length lie within the file (without overflowing).
inline bool Within(std::span<const uint8_t> file, uint64_t at, uint64_t length) {
    return at <= file.size() && length <= file.size() - at;
}

// The field at at; the caller has made sure the file holds it.
inline uint32_t Le_16(std::span<const uint8_t> file, std::size_t at) {
    return uint32_t{file[at]} | uint32_t{file[at + 1]} << 8;
}
inline uint32_t Le_32(std::span<const uint8_t> file, std::size_t at) {
    return Le_16(file, at) | Le_16(file, at + 2) << 16;
}

inline bool Bytes_Are(std::span<const uint8_t> file, std::size_t at, std::string_view bytes) {
    return Within(file, at, bytes.size()) &&
           std::memcmp(file.data() + at, bytes.data(), bytes.size()) == 0;
}

// The note of a file whose checksum (or CRC) is not what its bytes give: it is read on, as a
// damaged disk is. stored_is: "its CRC-32 is"; bytes_give: "its bytes give".
inline std::string Checksum_Note(std::string_view stored_is, uint32_t stored,
                                 std::string_view bytes_give, uint32_t found) {
    char text[64];
    std::snprintf(text, sizeof text, " %08X, but ", stored);
    std::string note = std::string(stored_is) + text + std::string(bytes_give);
    std::snprintf(text, sizeof text, " %08X", found);
    return note + text + ": changed or damaged since it was written; read on";
}

}  // namespace image
