#pragma once

// An image opened as a p-System volume, the one way both front ends open one: the image,
// its shape found and checked, and the drive that presents the volume to the emulated BIOS.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "image/volume_drive.h"
#include "volume/shape.h"

namespace volume {

struct Opened_Volume {
    image::Opened_Image Image;
    std::unique_ptr<image::Block_Source> Blocks;
    std::unique_ptr<image::Volume_Drive> Drive;  // null when the image is refused
    Volume_Shape Shape;
    Shape_Refusal Refusal = Shape_Refusal::None;
    // The refusal, one line that names the image; empty when the volume is open.
    std::string Error;
    // The one line to tell at start (it names the image), or empty: see volume::Notice.
    std::string Notice;
    // Lines to tell at start before it, each naming the image: what libdsk said as it
    // opened the image, what a volume file cut short lacks (volume::Cut_Short_Notice), and
    // that the directory is read from its copy (volume::Directory_Notice).
    std::vector<std::string> Notes;

    platform::Disk_Source* Disk() const { return Drive.get(); }
};

// take_damaged: a directory that is sound in no block order is opened as it is, as the
// health check needs it (see Find_Shape).
Opened_Volume Open_Volume(const std::string& path, const image::Image_Options& options,
                          bool take_damaged = false);
// The same of an image opened already (Raw_Image_Of); its Path names it in messages.
Opened_Volume Open_Volume(image::Opened_Image image, std::optional<image::Block_Order> order,
                          bool take_damaged = false);

}  // namespace volume
