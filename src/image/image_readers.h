#pragma once

// Private to the image readers: the raw bytes, the detection of a format, and the libdsk
// sources behind Open_Image.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/containers.h"
#include "image/formats.h"
#include "image/open_image.h"
#include "platform/disk/image_reads.h"

namespace image::images {

// The PC floppy's geometry, as the BIOS service knows it.
using platform::Disk_Heads;
using platform::Disk_Sectors_Per_Track;
using platform::Disk_Tracks;
using platform::Raw_Image_Bytes;
using platform::Sector_Bytes;

// No volume is larger than this; a larger image can only hold one at its start.
inline constexpr uint64_t Max_Read_Bytes = uint64_t{Max_Volume_Blocks} * Block_Bytes;

// Enough of a file to tell every format whose size is a whole number of blocks (a JV3
// header is the longest); the others are read whole to be told (and libdsk gets them whole).
inline constexpr uint64_t Header_Bytes = 2901 * 3 + 1;

inline constexpr std::string_view Raw_Rule =
    "a raw image is a whole number of 512-byte blocks (a PC floppy's 327680 bytes)";

// A raw image of size bytes (a file or a block device) on an open, read-only descriptor,
// which the reader then owns (-1: there is no more than start), from byte base of the file
// on (after a header). start: its first bytes, read already; the rest is read as it is asked
// for, through reads.
std::unique_ptr<Image_Bytes> Bytes_Read_As_Asked(
    int fd, uint64_t size, std::vector<uint8_t> start,
    platform::Image_Reads& reads = platform::Host_Image_Reads(), uint64_t base = 0);

// What a file's content and size say of its format: Raw, a format that records sectors, or
// Automatic when it is none that the program knows. Also_Raw: the file may be a raw image
// too (it has no signature and is a whole number of blocks). content holds length bytes
// from the start of the file (all of it, or its first 16 MiB).
struct Detection {
    Image_Format Format = Image_Format::Automatic;
    bool Also_Raw = false;
};
Detection Detect_Format(const uint8_t* content, std::size_t length, uint64_t size);
// Whether the content holds the signature's bytes at its offset.
bool Matches(const Signature& s, const uint8_t* content, std::size_t length);
// Whether the content begins with the format's signature.
bool Carries_Signature(Image_Format format, const uint8_t* content, std::size_t length);

// A NIB image: 35 tracks of the nibbles of an Apple II 5.25" disk (nib_image.cpp).
inline constexpr uint32_t Nib_Track_Bytes = 6656;
inline constexpr uint64_t Nib_Image_Bytes = 35 * Nib_Track_Bytes;
Sectors_Result Open_Nib(const Format_Row& row, const Format_File& file);

// Where a 2IMG header puts its disk's data, and what it says (two_img.cpp).
Framed_Image Frame_2img(const uint8_t* content, std::size_t length, uint64_t size);

// The tests of the rows that are told by more than a signature (detection.cpp).
bool Whole_Blocks(const uint8_t* content, std::size_t length, uint64_t size);
bool Teledisk_Header_Fits(const uint8_t* content, std::size_t length, uint64_t size);
bool Is_Jv3(const uint8_t* content, std::size_t length, uint64_t size);
bool Is_Cfi(const uint8_t* content, std::size_t length, uint64_t size);
bool Is_Myz80(const uint8_t* content, std::size_t length, uint64_t size);

// The image a container held, expanded into memory, or one line that says why there is none.
struct Expanded {
    std::vector<uint8_t> Bytes;
    std::string Name;        // in messages: disk.do.gz, disk.zip:PASCAL.DSK
    std::string Order_Name;  // whose ending hints at the usual block order: disk.do, PASCAL.DSK
    std::string Member;      // its name in the archive; empty for a compressed file's stream
    std::string Error;
    // libarchive read nothing of the file as what its signature says: the signature may be
    // the chance first bytes of a raw image.
    bool Unread = false;
};
// The image inside the container that the file open on fd (of size bytes, its first bytes
// carrying the row's signature) is: a compressed file's stream, the member named, or the
// one member of an archive that is a disk image.
Expanded Expand_Container(const Container_Row& row, int fd, uint64_t size, const std::string& path,
                          const std::optional<std::string>& member, const Image_Host& host);
// No sectors, and the line that says why.
inline Sectors_Result No_Sectors(std::string line) {
    Sectors_Result result;
    result.Error = std::move(line);
    return result;
}

// The flux and bitstream images, read from their content (all of it, which an opener
// takes): flux-formats-notes.md. Each gives a Capture_Map of its tracks.
inline constexpr uint64_t Largest_Flux_Bytes = uint64_t{256} << 20;
bool Scp_Header_Fits(const uint8_t* content, std::size_t length, uint64_t size);
Sectors_Result Open_Scp(const Format_Row& row, const Format_File& file);
Sectors_Result Open_Woz(const Format_Row& row, const Format_File& file);
Sectors_Result Open_Hfe(const Format_Row& row, const Format_File& file);
// A KryoFlux stream file, read with the rest of its set (the files beside it named alike);
// or the set in a directory, which is "not a disk image" when it holds none unless asked
// for by --format.
bool Is_Kryoflux_File(const uint8_t* content, std::size_t length, uint64_t size);
Sectors_Result Open_Kryoflux(const Format_Row& row, const Format_File& file);
Sectors_Result Open_Kryoflux_Directory(const Format_Row& row, const std::string& directory,
                                       const Image_Host& host, bool asked);

// An image file that libdsk reads, through the row's driver, from its content (the whole
// file, or its first 16 MiB when larger: such a file is refused): the opener of the
// formats' rows that libdsk reads. libdsk gets a private copy of it, never the file itself
// (see image-formats-notes.md).
Sectors_Result Open_Libdsk(const Format_Row& row, const Format_File& file);

// A real floppy drive through libdsk's floppy driver; device is an absolute path.
Sectors_Result Open_Floppy(platform::Libdsk& libdsk, const std::string& device,
                           const std::string& name);

}  // namespace image::images
