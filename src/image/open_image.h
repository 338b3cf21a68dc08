#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/block_layout.h"
#include "image/block_orders.h"
#include "image/formats.h"
#include "image/sector_map.h"
#include "platform/disk/image_reads.h"

namespace image {

struct Image_Options {
    Image_Format Format = Image_Format::Automatic;
    // How a raw image lays out the volume's blocks; none: found from what the image holds.
    std::optional<Block_Order> Order;
    // The file to read in an archive (zip, tar, ...), by its name there; none: the archive's
    // one disk image.
    std::optional<std::string> Member = std::nullopt;
};

// The bytes of a raw image (or of a block device read as one).
class Image_Bytes {
  public:
    virtual ~Image_Bytes() = default;
    // length bytes from offset into buffer, and the BIOS status: Sector_Not_Found for bytes
    // the image does not hold (beyond its end), which are then zero.
    virtual uint8_t Read(int64_t offset, int length, uint8_t* buffer) = 0;
    // Up to length bytes from offset where the reader holds them, without a copy: points
    // bytes at them and gives how many (at least 1), or 0 when they do not read (or lie
    // beyond the end). They stay valid while the reader lives.
    virtual int Span(int64_t offset, int length, const uint8_t*& bytes) = 0;
    virtual uint64_t Size() const = 0;
};

// An image as it was opened: the bytes of a raw image, the sectors of an image that records
// them, or both for a file that may be either (a NanoWasp image has no signature and is a
// whole number of blocks).
struct Opened_Image {
    std::string Path;
    Image_Format Recorded_Format = Image_Format::Automatic;  // the format of Sectors
    std::unique_ptr<Image_Bytes> Bytes;
    std::unique_ptr<Sector_Map> Sectors;
    bool Device = false;
    // One line that says what was expected and what was found, when nothing could be
    // opened ("demo.img: a raw image must be a whole number of 512-byte blocks, ...").
    std::string Error;
    // What libdsk wrote to standard error as it opened the image, line by line, for the
    // program to tell with its own prefix.
    std::vector<std::string> Libdsk_Said;
    // The name whose ending hints at the usual block order, when Path's does not: the name
    // inside a container (disk.do of disk.do.gz, PASCAL.DSK of disk.zip:PASCAL.DSK).
    std::string Order_Name;
    // The container the image came in ("a zip archive"), and its name in an archive; empty
    // for an image file of its own.
    std::string Container;
    std::string Member;
    // What the image's own header says of the disk, where it has one (2IMG).
    std::optional<Image_Header> Header;
    // The image's bytes as a container gave them, when no raw reader holds them (an ImageDisk
    // image in a zip archive): what get-all's mark is made of.
    std::vector<uint8_t> Expanded;
    // What its reader found amiss that did not stop it (Sectors_Result::Notes).
    std::vector<std::string> Notes;
};

Opened_Image Open_Image(const std::string& path, const Image_Options& options,
                        const Image_Host& host = {});
Opened_Image Open_Image(const std::string& path, Image_Format format, const Image_Host& host = {});
// A raw image whose bytes are at hand already (the fuzz targets', a test's); name is what
// messages call it, and its ending hints at the usual order as a file's would.
Opened_Image Raw_Image_Of(std::vector<uint8_t> bytes, const std::string& name);

// The bytes of a raw image on an open descriptor of size bytes, which they then own, read
// through reads (which must outlive them): how a test puts a failing host under the reader.
std::unique_ptr<Image_Bytes> Raw_Bytes_On(int fd, uint64_t size, platform::Image_Reads& reads);

// One way of reading an opened image as a volume: a raw image in a block order, or the
// sectors as the image records them, in the layout of their medium (the p-System's own
// places on the PC floppy, the Apple skew). Either way, the blocks are read through a
// layout from a sector map: the image's own, or the raw image's bytes as one.
struct Reading {
    bool Recorded = false;
    Block_Order Order = Block_Order::Alternating;            // of a raw reading
    Block_Layout Recorded_Layout = Block_Layout::Pc_Floppy;  // of a recorded one
    bool operator==(const Reading&) const = default;

    Block_Layout Layout() const { return Recorded ? Recorded_Layout : Layout_Of(Order); }
};

// The readings worth trying, the usual one first. An order given is the only reading of a
// raw image; an image that only records sectors has no order to give.
std::vector<Reading> Readings_To_Try(const Opened_Image& image, std::optional<Block_Order> order);
// How many blocks of a volume the image holds in the reading (Medium_Blocks of the order; of
// the recorded medium: a floppy's 640).
int32_t Medium_Blocks(const Opened_Image& image, const Reading& reading);

// The blocks of the reading (block_layout.h); the image must outlive the source.
std::unique_ptr<Block_Source> Open_Reading(Opened_Image& image, const Reading& reading);

}  // namespace image
