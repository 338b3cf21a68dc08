#include "packers/two_img_writer.h"

#include <algorithm>

namespace packers {

void Put_Word(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> Two_Img_Image(const std::vector<uint8_t>& data, const Two_Img_Header& header) {
    std::vector<uint8_t> file(64 + data.size() + header.Comment_Bytes, 'c');
    std::fill(file.begin(), file.begin() + 64, 0);
    std::copy_n("2IMG", 4, file.begin());
    std::copy_n(header.Creator.begin(), std::min<std::size_t>(4, header.Creator.size()),
                file.begin() + 4);
    file[8] = 64;
    file[10] = 1;
    Put_Word(file, 0x0C, header.Format);
    Put_Word(file, 0x10, header.Flags);
    Put_Word(file, 0x14, header.Blocks);
    Put_Word(file, 0x18, 64);
    Put_Word(file, 0x1C, static_cast<uint32_t>(data.size()));
    if (header.Comment_Bytes > 0) {
        Put_Word(file, 0x20, static_cast<uint32_t>(64 + data.size()));
        Put_Word(file, 0x24, static_cast<uint32_t>(header.Comment_Bytes));
    }
    std::copy(data.begin(), data.end(), file.begin() + 64);
    return file;
}

}  // namespace packers
