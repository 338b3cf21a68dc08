#pragma once

// The image formats the program knows, one row each: the one table from which the command
// line's names, the help, the manual page, the completion, the messages, the detection of a
// file's format and the opening of it are made. image-notes.md says how a format joins.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/sector_map.h"
#include "platform/disk/archives.h"
#include "platform/disk/image_files.h"
#include "platform/disk/image_reads.h"
#include "platform/disk/libdsk_disk.h"

namespace image {

// The formats by name. get-all's mark of an image names its format by this number, so the
// numbers stay as they are and a new format goes at the end.
enum class Image_Format {
    Automatic,
    Raw,
    Imd,
    Teledisk,
    Dsk,
    Edsk,
    Copyqm,
    Ldbs,
    Qrst,
    Ydsk,
    Apridisk,
    Jv3,
    Nanowasp,
    Simh,
    Sap,
    Cfi,
    Myz80,
    Floppy,
    Two_Img,
    Nib,
    Scp,
    Kryoflux,
    Hfe,
    Woz,
    A2r,
};

// What a format's file holds, and so how it is read.
enum class Holds : uint8_t {
    Blocks,     // a volume's bytes in a block order, read in each order that fits (raw)
    Sectors,    // sectors by address, as a controller read them
    Bitstream,  // each track's cells, decoded into sectors when the track is first read
    Flux,       // each track's flux transitions, decoded likewise
    Framed,     // a header, then an image of a kind the header names (2IMG)
};

// When the automatic detection takes a format; it tries the stages in this order, and within
// a stage the rows in the table's order (why: detection.cpp, at Detect_Format).
enum class Detected_By : uint8_t {
    Nothing,    // only by its name (auto itself, a drive)
    Signature,  // its signature, and Detect too when there is one
    Structure,  // Detect, which reads the content
    Size,       // the file's size is Fixed_Bytes
    Fallback,   // anything else that Detect takes: a raw image of whole blocks
};

// Bytes a file of the format begins with, at an offset.
struct Signature {
    std::size_t Offset = 0;
    std::string_view Bytes;
};

struct Format_Row;

// The host services an image is opened and read through: the real host's, unless a test
// puts doubles in their place.
struct Image_Host {
    platform::Image_Files& Files = platform::Host_Image_Files();
    platform::Image_Reads& Reads = platform::Host_Image_Reads();
    platform::Libdsk& Libdsk = platform::Host_Libdsk();
    platform::Archives& Archives = platform::Host_Archives();
    // The most bytes a container may expand an image to; 0: Largest_Image_Bytes. Less for a
    // fuzzer, which must not wait for each decompression bomb it makes to reach the bound.
    uint64_t Expand_Limit = 0;
};

// What an opener of recorded sectors is given: the file's content (all of it, or its first
// Max_Read_Bytes when larger), its size, whether it carries the format's signature (which
// tells "not this format" from "this format, damaged"), the name messages call it, and the
// host services to read it through.
struct Format_File {
    const std::string& Name;
    // An opener of a format that is never a raw image as well may take it.
    std::vector<uint8_t>& Content;
    uint64_t Size = 0;
    bool Signed = false;
    const Image_Host& Host;
};

// The sectors an opener made, or one line that says why there are none.
struct Sectors_Result {
    std::unique_ptr<Sector_Map> Map;
    std::string Error;
    // What the library that read the image wrote to standard error as it opened an image that
    // did open, line by line (libdsk's complaints), for the program to tell as its own.
    std::vector<std::string> Said;
    // What the reader found amiss that does not stop the reading (a checksum that does not
    // agree, a set of files that lacks some), a line each, to be told after the image's name.
    std::vector<std::string> Notes;
};
using Opener = Sectors_Result (*)(const Format_Row& row, const Format_File& file);

// What the data after an image's header holds, as the header says.
enum class Header_Data : uint8_t { Dos_33_Order, Prodos_Order, Nibbles };

// What an image's own header says of the disk, for the listings.
struct Image_Header {
    std::string_view Format;  // "2IMG"
    std::string Creator;      // the bytes that name the program that made it, as stored
    Header_Data Data = Header_Data::Prodos_Order;
    bool Write_Protected = false;
    std::optional<int> Volume_Number;  // the DOS volume number, when the header gives one
};

// Where a header puts the image after it, what that image is, and what the header says; or
// one line that says why the header does not fit the file.
struct Framed_Image {
    uint64_t Offset = 0;
    uint64_t Bytes = 0;
    Image_Format Inner = Image_Format::Raw;  // how the data is read: as a raw image, or Nib
    std::string_view Order_Name;  // a name whose ending says the data's usual block order
    Image_Header Header;
    std::string Error;
};
// content: the file's first bytes (all of them, or its first Header_Bytes), of size in all.
using Framer = Framed_Image (*)(const uint8_t* content, std::size_t length, uint64_t size);
using Detector = bool (*)(const uint8_t* content, std::size_t length, uint64_t size);

struct Format_Row {
    Image_Format Format = Image_Format::Automatic;
    std::string_view Name = {};    // as --format takes it
    std::string_view Called = {};  // its own name, when the help's name alone does not say it
    const char* Description = "a disk image";  // in messages: "an ImageDisk image"
    Holds What = Holds::Sectors;
    bool Offered = true;  // listed by the help, the manual page and the completion
    Detected_By Detection = Detected_By::Nothing;
    std::array<Signature, 2> Signatures = {};
    Detector Detect = nullptr;  // the stage's test (see Detected_By), or none
    uint64_t Fixed_Bytes = 0;   // the only size a file of it has for this disk, or 0
    // The largest file of it that is read, when larger than the largest raw volume's: what
    // a compressed image or an archive's member may expand to.
    uint64_t Largest_Bytes = 0;
    bool May_Be_Raw = false;  // a file of it that is whole blocks may be a raw volume too
    const char* Libdsk_Driver = nullptr;  // the libdsk driver that reads it, or none
    std::string_view Refusal = {};        // why it is never read, or empty
    Opener Open = nullptr;                // for the formats that record sectors, or none
    Framer Frame = nullptr;               // for the formats of a header and an image
};

// Every row, in the order the help lists them.
std::span<const Format_Row> Format_Rows();
// The names --format takes that the help, the manual page and the completion list, auto first.
std::vector<std::string_view> Offered_Names();
const Format_Row& Row_Of(Image_Format format);

// The names of the formats as the command line spells them.
std::optional<Image_Format> Parse_Image_Format(std::string_view name);
// What the formats are called in messages ("an ImageDisk image").
const char* Format_Description(Image_Format format);

// The line that refuses a file of no format the program knows, of size bytes (after
// "IMAGE: ").
std::string Unknown_Format_Text(uint64_t size);

}  // namespace image
