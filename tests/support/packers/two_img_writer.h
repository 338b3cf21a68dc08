#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace packers {

// What a 2IMG header is to say.
struct Two_Img_Header {
    std::string_view Creator = "CdrP";
    uint32_t Format = 0;  // 0 DOS 3.3 order, 1 ProDOS order, 2 nibbles
    uint32_t Flags = 0;   // bit 31 write-protected, bit 8 a volume number in bits 0-7
    uint32_t Blocks = 0;
    std::size_t Comment_Bytes = 0;  // a comment after the data, of so many bytes
};

// A 2IMG file of the data: its 64-byte header, the data, the comment.
std::vector<uint8_t> Two_Img_Image(const std::vector<uint8_t>& data, const Two_Img_Header& header);

// The little-endian word at of a 2IMG header, put in place (to damage one).
void Put_Word(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value);

}  // namespace packers
