// The one place that tells a file's format from its content, by the rows of the table.
// Format facts and the reasons behind the choices here: image-formats-notes.md.

#include <cstring>

#include "image/image_readers.h"

namespace image::images {

namespace {

// The CRC of a TeleDisk header (polynomial A097h, from 0), stored little-endian after the
// first 10 bytes.
bool Teledisk_Header_Sound(const uint8_t* header, std::size_t length) {
    if (length < 12)
        return false;
    unsigned crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc ^= unsigned{header[i]} << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0xA097) : (crc << 1);
            crc &= 0xFFFF;
        }
    }
    return crc == (header[10] | (unsigned{header[11]} << 8));
}

bool Whole_Blocks(uint64_t size) {
    return size > 0 && size % Block_Bytes == 0;
}

}  // namespace

bool Whole_Blocks(const uint8_t*, std::size_t, uint64_t size) {
    return Whole_Blocks(size);
}

// TeleDisk's signature is two letters and a zero, which the first sector of a raw disk may
// well begin with, so in a file of whole blocks the header's CRC must agree too.
bool Teledisk_Header_Fits(const uint8_t* content, std::size_t length, uint64_t size) {
    return !Whole_Blocks(size) || Teledisk_Header_Sound(content, length);
}

// A JV3 image: a header of 2901 sector records (track, sector, flags; track FFh for a free
// record) and a write-protect byte, then the data of the records in turn, so the sizes of
// the records in use account for the rest of the file exactly.
bool Is_Jv3(const uint8_t* content, std::size_t length, uint64_t size) {
    constexpr std::size_t Records = 2901;
    constexpr std::size_t Header_Bytes = Records * 3 + 1;
    if (length < Header_Bytes || size < Header_Bytes)
        return false;
    static constexpr uint64_t Sizes[] = {256, 128, 1024, 512};  // by the flags' low two bits
    uint64_t data = 0;
    std::size_t used = 0;
    for (std::size_t i = 0; i < Records; ++i) {
        const uint8_t* record = content + 3 * i;
        if (record[0] == 0xFF)
            continue;
        data += Sizes[record[2] & 3];
        ++used;
    }
    return used > 0 && Header_Bytes + data == size;
}

// A CFI (FDCOPY compressed) image: tracks of a length word and blocks (a word with bit 15
// set and a byte to repeat, or a word and that many bytes) that fill the track's length
// exactly, every track the same size once expanded, up to the end of the file.
// One of whole blocks is taken for raw.
bool Is_Cfi(const uint8_t* content, std::size_t length, uint64_t size) {
    if (Whole_Blocks(size) || length != size || length < 2)
        return false;
    std::size_t at = 0;
    uint64_t track_bytes = 0;
    int tracks = 0;
    while (at < length) {
        if (at + 2 > length)
            return false;
        const std::size_t track_length = content[at] | content[at + 1] << 8;
        at += 2;
        const std::size_t end = at + track_length;
        if (track_length == 0 || end > length)
            return false;
        uint64_t expanded = 0;
        while (at < end) {
            if (at + 2 > end)
                return false;
            const unsigned word = content[at] | content[at + 1] << 8;
            at += 2;
            const std::size_t stored = (word & 0x8000) ? 1 : word;
            if (stored == 0 || at + stored > end)
                return false;
            expanded += word & 0x7FFF;
            at += stored;
        }
        if (expanded == 0 || expanded % 512 != 0 || (tracks > 0 && expanded != track_bytes))
            return false;
        track_bytes = expanded;
        ++tracks;
    }
    return true;
}

// A MYZ80 hard disk image: a header of 256 bytes E5h before sectors of 512 bytes, so its
// size is never a whole number of blocks.
bool Is_Myz80(const uint8_t* content, std::size_t length, uint64_t size) {
    constexpr std::size_t Header_Bytes = 256;
    if (length < Header_Bytes || size < Header_Bytes + Raw_Image_Bytes ||
        (size - Header_Bytes) % Block_Bytes != 0) {
        return false;
    }
    for (std::size_t i = 0; i < Header_Bytes; ++i) {
        if (content[i] != 0xE5)
            return false;
    }
    return true;
}

bool Matches(const Signature& s, const uint8_t* content, std::size_t length) {
    return !s.Bytes.empty() && length >= s.Offset + s.Bytes.size() &&
           std::memcmp(content + s.Offset, s.Bytes.data(), s.Bytes.size()) == 0;
}

bool Carries_Signature(Image_Format format, const uint8_t* content, std::size_t length) {
    for (const Signature& s : Row_Of(format).Signatures) {
        if (Matches(s, content, length))
            return true;
    }
    return false;
}

// The order matters. A raw image has no signature, so any file of whole blocks would pass
// for one: the signed formats come first, then the formats recognised by their structure,
// then those told by their size alone, and raw last (libdsk's own detection likewise ends
// with raw, which takes anything). A NanoWasp or JV3 image is a whole number of blocks, and
// the file may be a raw volume as well: the volume's directory decides between them.
Detection Detect_Format(const uint8_t* content, std::size_t length, uint64_t size) {
    constexpr Detected_By Stages[] = {Detected_By::Signature, Detected_By::Structure,
                                      Detected_By::Size, Detected_By::Fallback};
    for (const Detected_By stage : Stages) {
        for (const Format_Row& row : Format_Rows()) {
            if (row.Detection != stage)
                continue;
            bool found = false;
            switch (stage) {
                case Detected_By::Signature:
                    found = Carries_Signature(row.Format, content, length) &&
                            (row.Detect == nullptr || row.Detect(content, length, size));
                    break;
                case Detected_By::Size:
                    found = size == row.Fixed_Bytes;
                    break;
                case Detected_By::Structure:
                case Detected_By::Fallback:
                    found = row.Detect(content, length, size);
                    break;
                case Detected_By::Nothing:
                    break;
            }
            if (found)
                return {row.Format, row.May_Be_Raw && Whole_Blocks(size)};
        }
    }
    return {Image_Format::Automatic, false};
}

}  // namespace image::images
