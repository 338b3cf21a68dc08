#pragma once

// Private to the image readers: the two kinds of Disk_Source behind Open_Image.

#include <memory>
#include <string>

#include "platform/disk/disk_images.h"

namespace platform::images {

// A raw image (or a block device read as one) on an open, read-only descriptor, which the
// reader then owns. The caller has checked the size.
std::unique_ptr<Disk_Source> Open_Raw(int fd, Side_Order sides);

// An image file that libdsk reads. fd is the open source file (the caller keeps it): libdsk
// gets a private copy of it, never the file itself (see image-formats-notes.md). signed_file
// says whether the file carries the format's signature, which tells "not this format" from
// "this format, damaged" when libdsk rejects it. name is what error lines call the file.
Open_Result Open_Libdsk_Image(int fd, Image_Format format, bool signed_file,
                              const std::string& name);

// A real floppy drive through libdsk's floppy driver; device is an absolute path.
Open_Result Open_Floppy(const std::string& device, const std::string& name);

// What the formats are called in error lines ("an ImageDisk image").
const char* Format_Description(Image_Format format);

}  // namespace platform::images
