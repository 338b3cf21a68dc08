#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/disk/disk_source.h"

namespace platform {

// Image formats the program reads. Raw is read by our own positioned reader; the others
// and real drives go through libdsk, always with an explicit driver and an absolute path.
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
    Floppy
};

// How a raw image orders the two sides of the disk.
enum class Side_Order {
    Alternating,   // cylinder by cylinder, head 0 then head 1 (a dd of a PC floppy)
    Sequential,    // all of side 0, then all of side 1
    Out_And_Back,  // side 0 from cylinder 0 up, then side 1 from cylinder 39 down
};

struct Image_Options {
    Image_Format Format = Image_Format::Automatic;
    Side_Order Sides = Side_Order::Alternating;
    // The side order was asked for: only a raw image has one to choose, so any other image
    // is then refused rather than read as if it had been followed.
    bool Sides_Given = false;
};

// The outcome of opening an image: a source, or one line that says what was expected and
// what was found ("demo.img: a raw image must be 327680 bytes, this file has 1000").
struct Open_Result {
    std::unique_ptr<Disk_Source> Source;
    std::string Error;
};

Open_Result Open_Image(const std::string& path, const Image_Options& options);

// The names of the formats and side orders as the command line spells them.
std::optional<Image_Format> Parse_Image_Format(std::string_view name);
std::optional<Side_Order> Parse_Side_Order(std::string_view name);

}  // namespace platform
