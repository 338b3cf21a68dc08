#pragma once

// One image of get-all: opened, given the directory its files go to, and converted. The
// same in every process: get-all over one image or with one job runs it for each image in
// turn, and each worker process of a run of several jobs for the images it is given.

#include <cstddef>
#include <set>
#include <string>

#include "cli/arguments.h"
#include "cli/session.h"

namespace cli {

// Where the files of one image of several go.
struct Image_Place {
    std::string Directory;  // empty when none could be had; Why says why
    std::string Why;
    bool Made = false;  // made by this run, so that it holds its mark alone
};

// Chooses each image's subdirectory once the image is open (its mark known).
class Image_Places {
  public:
    virtual ~Image_Places() = default;
    // The place of image n of the operands.
    virtual Image_Place Place_Of(std::size_t n, const std::string& mark) = 0;
};

// The subdirectories chosen in this process, from what the output directory holds and
// what this run took before. Asked in the order of the images, they are the same whatever
// converts the images, and whenever.
class Local_Places : public Image_Places {
  public:
    Local_Places(platform::Host_Files& files, const Options& o, std::string base)
        : Files_(files), Options_(o), Base_(std::move(base)) {}
    Image_Place Place_Of(std::size_t n, const std::string& mark) override;

  private:
    platform::Host_Files& Files_;
    const Options& Options_;
    std::string Base_;
    std::set<std::string> Taken_;
};

// Image n of the operands into base, or with places (several images) into the
// subdirectory they give; the messages and counts go to the session.
void Convert_Image(Session& s, const Options& o, const std::string& base, std::size_t n,
                   Image_Places* places);

// Images done of all, the files so far, and the image now being read.
std::string Progress_Text(const Outcome_Counts& counts, std::size_t done, std::size_t total,
                          const std::string& image);

}  // namespace cli
