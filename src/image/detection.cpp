// The formats by name, and the one function that tells a file's format from its content.
// Format facts and the reasons behind the choices here: image-formats-notes.md.

#include <cstring>

#include "platform/disk/image_readers.h"

namespace platform {

const char* Format_Description(Image_Format format) {
    switch (format) {
        case Image_Format::Raw:
            return "a raw image";
        case Image_Format::Imd:
            return "an ImageDisk image";
        case Image_Format::Teledisk:
            return "a TeleDisk image";
        case Image_Format::Dsk:
            return "a CPCEMU image";
        case Image_Format::Edsk:
            return "an extended CPCEMU image";
        case Image_Format::Copyqm:
            return "a CopyQM image";
        case Image_Format::Ldbs:
            return "an LDBS image";
        case Image_Format::Qrst:
            return "a QRST image";
        case Image_Format::Ydsk:
            return "a YAZE image";
        case Image_Format::Apridisk:
            return "an ApriDisk image";
        case Image_Format::Jv3:
            return "a JV3 image";
        case Image_Format::Nanowasp:
            return "a NanoWasp image";
        case Image_Format::Simh:
            return "a SIMH image";
        case Image_Format::Sap:
            return "a SAP image";
        case Image_Format::Cfi:
            return "a CFI image";
        case Image_Format::Myz80:
            return "a MYZ80 image";
        case Image_Format::Floppy:
            return "a floppy drive";
        case Image_Format::Automatic:
            break;
    }
    return "a disk image";
}

std::optional<Image_Format> Parse_Image_Format(std::string_view name) {
    struct Name {
        std::string_view Text;
        Image_Format Format;
    };
    static constexpr Name Names[] = {
        {"auto", Image_Format::Automatic},    {"raw", Image_Format::Raw},
        {"imd", Image_Format::Imd},           {"tele", Image_Format::Teledisk},
        {"dsk", Image_Format::Dsk},           {"edsk", Image_Format::Edsk},
        {"copyqm", Image_Format::Copyqm},     {"ldbs", Image_Format::Ldbs},
        {"qrst", Image_Format::Qrst},         {"ydsk", Image_Format::Ydsk},
        {"apridisk", Image_Format::Apridisk}, {"jv3", Image_Format::Jv3},
        {"nanowasp", Image_Format::Nanowasp}, {"simh", Image_Format::Simh},
        {"sap", Image_Format::Sap},           {"cfi", Image_Format::Cfi},
        {"myz80", Image_Format::Myz80},       {"floppy", Image_Format::Floppy},
    };
    for (const Name& n : Names) {
        if (n.Text == name)
            return n.Format;
    }
    return std::nullopt;
}

}  // namespace platform

namespace platform::images {

namespace {

struct Signature {
    std::size_t Offset;
    const char* Bytes;
    std::size_t Length;
    Image_Format Format;
};

// Signatures of the formats that carry one.
constexpr Signature Signatures[] = {
    {0, "IMD ", 4, Image_Format::Imd},
    {0, "TD\0", 3, Image_Format::Teledisk},  // normal compression
    {0, "td\0", 3, Image_Format::Teledisk},  // advanced compression
    {0, "MV - CPC", 8, Image_Format::Dsk},
    {0, "EXTENDED CPC DSK", 16, Image_Format::Edsk},
    {0, "CQ\x14", 3, Image_Format::Copyqm},
    {0, "LBS\x01", 4, Image_Format::Ldbs},
    {0, "QRST", 4, Image_Format::Qrst},
    {0, "<CPM_Disk>", 10, Image_Format::Ydsk},
    {0, "ACT Apricot disk image\x1a\x04", 24, Image_Format::Apridisk},
    {1, "SYSTEME D'ARCHIVAGE PUKALL", 26, Image_Format::Sap},  // after a version byte
};

// The sizes libdsk writes for this disk in the formats that carry no signature and no
// structure to recognise.
constexpr uint64_t Simh_Bytes = 350687;
constexpr uint64_t Nanowasp_Bytes = 409600;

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
bool Is_Cfi(const uint8_t* content, std::size_t length, uint64_t size) {
    if (length != size || length < 2)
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

}  // namespace

bool Carries_Signature(Image_Format format, const uint8_t* content, std::size_t length) {
    for (const Signature& s : Signatures) {
        if (s.Format == format && length >= s.Offset + s.Length &&
            std::memcmp(content + s.Offset, s.Bytes, s.Length) == 0) {
            return true;
        }
    }
    return false;
}

// The order matters. A raw image has no signature, so any file of whole blocks would pass
// for one: the signed formats come first, then the formats recognised by their structure,
// then the two told by their size alone, and raw last (libdsk's own detection likewise ends
// with raw, which takes anything). TeleDisk's signature is two letters and a zero, which the
// first sector of a raw disk may well begin with, so for a file of whole blocks the header's
// CRC must agree too. A NanoWasp or JV3 image is a whole number of blocks, and the file may
// be a raw volume as well: the volume's directory decides between them. A CFI image of
// whole blocks is taken for raw.
Detection Detect_Format(const uint8_t* content, std::size_t length, uint64_t size) {
    const bool whole_blocks = size > 0 && size % Block_Bytes == 0;
    for (const Signature& s : Signatures) {
        if (length < s.Offset + s.Length || std::memcmp(content + s.Offset, s.Bytes, s.Length) != 0)
            continue;
        if (s.Format == Image_Format::Teledisk && whole_blocks &&
            !Teledisk_Header_Sound(content, length)) {
            break;
        }
        return {s.Format, false};
    }
    if (Is_Jv3(content, length, size))
        return {Image_Format::Jv3, whole_blocks};
    if (!whole_blocks && Is_Cfi(content, length, size))
        return {Image_Format::Cfi, false};
    if (Is_Myz80(content, length, size))
        return {Image_Format::Myz80, false};
    if (size == Simh_Bytes)
        return {Image_Format::Simh, false};
    if (size == Nanowasp_Bytes)
        return {Image_Format::Nanowasp, true};
    if (whole_blocks)
        return {Image_Format::Raw, false};
    return {Image_Format::Automatic, false};
}

}  // namespace platform::images
