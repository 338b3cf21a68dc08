#pragma once

// Private to the image readers: the raw bytes and the libdsk sources behind Open_Image.

#include <memory>
#include <string>
#include <vector>

#include "platform/disk/disk_images.h"
#include "platform/disk/image_reads.h"

namespace platform::images {

// No volume is larger than this; a larger image can only hold one at its start.
inline constexpr uint64_t Max_Read_Bytes = uint64_t{Max_Volume_Blocks} * Block_Bytes;

// A raw image of size bytes (a file or a block device) on an open, read-only descriptor,
// which the reader then owns (-1: there is no more than start). start: its first bytes,
// read already; the rest is read as it is asked for, through reads.
std::unique_ptr<Image_Bytes> Bytes_Read_As_Asked(int fd, uint64_t size, std::vector<uint8_t> start,
                                                 Image_Reads& reads = Host_Image_Reads());

// What a file's content and size say of its format: Raw, a format that records sectors, or
// Automatic when it is none that the program knows. Also_Raw: the file may be a raw image
// too (it has no signature and is a whole number of blocks). content holds length bytes
// from the start of the file (all of it, or its first 16 MiB).
struct Detection {
    Image_Format Format = Image_Format::Automatic;
    bool Also_Raw = false;
};
Detection Detect_Format(const uint8_t* content, std::size_t length, uint64_t size);
// Whether the content begins with the format's signature.
bool Carries_Signature(Image_Format format, const uint8_t* content, std::size_t length);

// A source of recorded sectors, or one line that says why there is none.
struct Sectors_Result {
    std::unique_ptr<Disk_Source> Source;
    std::string Error;
    // What libdsk wrote to standard error as it opened the image that did open, line by line.
    std::vector<std::string> Said;
};

// An image file that libdsk reads, from its content (the whole file of size bytes, or its
// first 16 MiB when larger: such a file is refused). libdsk gets a private
// copy of it, never the file itself (see image-formats-notes.md). signed_file says whether
// the file carries the format's signature, which tells "not this format" from "this format,
// damaged" when libdsk rejects it. name is what error lines call the file.
Sectors_Result Open_Libdsk_Image(const std::vector<uint8_t>& content, uint64_t size,
                                 Image_Format format, bool signed_file, const std::string& name);

// A real floppy drive through libdsk's floppy driver; device is an absolute path.
Sectors_Result Open_Floppy(const std::string& device, const std::string& name);

}  // namespace platform::images
