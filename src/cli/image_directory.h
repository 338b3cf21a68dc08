#pragma once

// The subdirectory that holds one image's files when get-all converts several. It is
// named after the image file and holds a mark of what the image holds (a hash of the
// image file and the way it is read; of a drive, of its sectors), so that no run takes one
// image's subdirectory for another's: a rerun finds each image's own, whatever the order
// and company of the images, and an image that is new to the output directory never lands
// in an old one.

#include <set>
#include <string>
#include <string_view>

#include "cli/session.h"

namespace cli {

// The mark's file in each subdirectory.
inline constexpr std::string_view Image_Mark = ".psconv-image";

// The mark of the image loaded last, read with those options.
std::string Image_Mark_Of(Session& s, const std::string& image,
                          const image::Image_Options& options);

// The subdirectory of base for an image of that mark, made when missing: the first of
// NAME, NAME-2, NAME-3, ... that this run has not used (taken holds those, in lower case)
// and that is new, empty, or marked as this image's. Empty, with the reason in why, when
// it cannot be had: a name taken by anything but a directory is not passed over. made says
// whether this call made it, so that it holds the mark alone.
std::string Image_Directory(platform::Host_Files& files, const std::string& base,
                            const std::string& image, const std::string& mark,
                            std::set<std::string>& taken, std::string& why, bool& made);

}  // namespace cli
