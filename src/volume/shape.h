#pragma once

// A volume's shape: which reading of its image (block order) holds it, how many blocks it
// has, and whether what its files hold bore the reading out. Found once, when the image is
// opened; the front ends print the verdict. How it is decided: volume-shape-notes.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/open_image.h"

namespace volume {

enum class Order_Evidence : uint8_t {
    Contents,              // the files' contents fit this reading, and no reading that differs
    Asked,                 // the order was given, and the files' contents fit it
    Asked_Unchecked,       // the order was given; no file whose contents can tell
    Asked_Misfit,          // the order was given, but the directory or the contents do not fit
    No_Files,              // no file takes a block: no reading can read one wrongly
    Unverifiable,          // no file whose contents can tell the reading
    Misfit_Everywhere,     // the files' contents fit no reading: a damaged volume
    Directory_Unreadable,  // the directory's blocks did not read
    // No reading shows a sound directory, and the volume was taken as it is all the same
    // (for psconv check): the reading whose header is sound, else the usual one.
    Damaged_Directory,
};

struct Volume_Shape {
    image::Reading Reading;
    // The volume's size as the drive presents it: the PC floppy's 640 for the PC floppy's
    // orders and recorded images, the directory's own count for the other orders.
    int32_t Blocks = image::Floppy_Blocks;
    int32_t Claimed_Blocks = 0;  // the directory's count of blocks on the volume
    int32_t Image_Blocks = 0;    // blocks of the volume the image holds in its reading
    bool Verified = false;
    Order_Evidence Evidence = Order_Evidence::Unverifiable;
    int Files_Fitting = 0;  // files whose contents bore the reading out
    // Other readings that fit as well and read every file alike, and (when nothing bore the
    // reading out) those with a sound directory that read the files otherwise.
    std::vector<image::Reading> Alike;
    std::vector<image::Reading> Differing;
    // What did not fit in the reading used: a file's name and why, or the directory's fault.
    std::string Misfit;
    // The BIOS status of a directory that did not read.
    uint8_t Directory_Status = 0;
    // The block after the directory, where the files begin: 6, or 10 on a volume that keeps
    // a copy of its directory in blocks 6 to 9.
    int16_t First_File_Block = 6;
    // The directory is read from that copy: blocks 2 to 5 do not read (Primary_Status) or
    // hold no sound directory (Primary_Fault says why).
    bool Directory_Copy = false;
    uint8_t Primary_Status = 0;
    std::string Primary_Fault;
};

// Whether the volume was opened with a sound directory: not one taken as it is, nor one
// that did not read.
inline bool Directory_Sound(const Volume_Shape& shape) {
    return shape.Evidence != Order_Evidence::Damaged_Directory &&
           shape.Evidence != Order_Evidence::Directory_Unreadable;
}

enum class Shape_Refusal : uint8_t {
    None,
    No_Directory,   // no reading shows a sound directory (or the image is too small for one)
    Ambiguous,      // several readings fit and read the files differently
    Order_Not_Raw,  // an order asked for an image that records its sectors in their places
};

struct Shape_Result {
    Volume_Shape Shape;
    Shape_Refusal Refusal = Shape_Refusal::None;
    // The refusal's line, after "IMAGE: ".
    std::string Error;
};

// Tries every reading of the image that fits it (or the order asked for) and gives the one
// to use, or why none can be. take_damaged: a directory that is sound in no reading is no
// refusal but a volume to look at as it is (Damaged_Directory).
Shape_Result Find_Shape(image::Opened_Image& image, std::optional<image::Block_Order> asked,
                        bool take_damaged = false);

// How the reading is named in messages and listings: "alternating order", "the sectors as
// the ImageDisk image records them". The name alone, for JSON: "alternating", "recorded".
std::string Reading_Text(const image::Opened_Image& image, const image::Reading& reading);
std::string Reading_Name(const image::Reading& reading);
// Whether and how the reading was verified: "verified by the contents of 3 files",
// "not verified: no file whose contents can tell the order".
std::string Verdict_Text(const Volume_Shape& shape);
// The one line the user is told at start when the reading was not verified, or was asked
// for and does not fit (after "IMAGE: "); empty when there is nothing to tell.
std::string Notice(const image::Opened_Image& image, const Volume_Shape& shape);
// The one line told at start when the directory is read from its copy in blocks 6 to 9
// (after "IMAGE: "); empty when it is not.
std::string Directory_Notice(const Volume_Shape& shape);
// The line told at start of a volume file cut short, read as the volume its directory
// claims: how many blocks the image lacks (after "IMAGE: "); empty for any other volume.
std::string Cut_Short_Notice(const Volume_Shape& shape);

}  // namespace volume
