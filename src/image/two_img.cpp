// The 2IMG header: where its disk's data lies, in which order, and what it says of the disk.
// Its fields, and the quirks of the programs that write it: image-formats-notes.md ("2IMG").

#include <cstring>

#include "image/image_readers.h"

namespace image::images {

namespace {

// The fields end at byte 48 (the header pads them to 64, though early writers said 52).
constexpr std::size_t Field_Bytes = 48;

uint32_t Word_At(const uint8_t* content, std::size_t at) {
    return content[at] | uint32_t{content[at + 1]} << 8 | uint32_t{content[at + 2]} << 16 |
           uint32_t{content[at + 3]} << 24;
}

Framed_Image Refused(std::string text) {
    Framed_Image framed;
    framed.Error = std::move(text);
    return framed;
}

std::string Bytes_Text(uint64_t from, uint64_t length) {
    return "bytes " + std::to_string(from) + " to " + std::to_string(from + length - 1);
}

}  // namespace

Framed_Image Frame_2img(const uint8_t* content, std::size_t length, uint64_t size) {
    if (length < 4 || std::memcmp(content, "2IMG", 4) != 0)
        return Refused("expected a 2IMG image, but this file does not begin with \"2IMG\"");
    if (length < Field_Bytes || size < Field_Bytes) {
        return Refused("a 2IMG image cut short: its header has 64 bytes, the file " +
                       std::to_string(size));
    }
    Framed_Image framed;
    framed.Header.Format = "2IMG";
    framed.Header.Creator.assign(reinterpret_cast<const char*>(content + 4), 4);
    const uint32_t format = Word_At(content, 0x0C);
    const uint32_t flags = Word_At(content, 0x10);
    const uint32_t blocks = Word_At(content, 0x14);
    framed.Offset = Word_At(content, 0x18);
    framed.Bytes = Word_At(content, 0x1C);
    switch (format) {
        case 0:
            framed.Header.Data = Header_Data::Dos_33_Order;
            framed.Order_Name = ".do";
            break;
        case 1:
            framed.Header.Data = Header_Data::Prodos_Order;
            framed.Order_Name = ".po";
            // Some writers give the blocks but no length.
            if (framed.Bytes == 0)
                framed.Bytes = uint64_t{blocks} * Block_Bytes;
            break;
        case 2:
            framed.Header.Data = Header_Data::Nibbles;
            framed.Inner = Image_Format::Nib;
            break;
        default:
            return Refused("a 2IMG image whose header names a data format " +
                           std::to_string(format) +
                           " that 2IMG has not (0 DOS 3.3 order, 1 ProDOS order, 2 nibbles)");
    }
    framed.Header.Write_Protected = (flags & 0x80000000u) != 0;
    if ((flags & 0x100u) != 0)
        framed.Header.Volume_Number = static_cast<int>(flags & 0xFFu);

    const std::string file = ", but the file has " + std::to_string(size) + " bytes";
    if (framed.Bytes == 0)
        return Refused("a 2IMG image whose header gives its disk's data no bytes");
    if (framed.Offset < Field_Bytes) {
        return Refused("a 2IMG image whose header puts its disk's data at byte " +
                       std::to_string(framed.Offset) + ", inside the header");
    }
    if (framed.Offset + framed.Bytes > size) {
        return Refused("a 2IMG image whose header puts its disk's data at " +
                       Bytes_Text(framed.Offset, framed.Bytes) + file);
    }
    // The comment and the creator's data are not read, but a header that places them beyond
    // the file is not one to trust for the rest.
    const struct {
        const char* What;
        std::size_t At;
    } chunks[] = {{"a comment", 0x20}, {"its creator's data", 0x28}};
    for (const auto& chunk : chunks) {
        const uint64_t at = Word_At(content, chunk.At);
        const uint64_t bytes = Word_At(content, chunk.At + 4);
        if (bytes != 0 && at + bytes > size) {
            return Refused(std::string("a 2IMG image whose header puts ") + chunk.What + " at " +
                           Bytes_Text(at, bytes) + file);
        }
    }
    return framed;
}

}  // namespace image::images
