#pragma once

// What the tests of the flux and bitstream readers share: the demo volume as a PC floppy's
// sectors, an image file written into a temporary directory and opened as a volume, and
// the map of its tracks.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/track_sector_map.h"
#include "support/test_run.h"
#include "volume/open_volume.h"
#include "volume_builder.h"

namespace flux_test {

// The demo volume (640 blocks) and its floppy's raw image, in alternating order.
inline const builder::Volume_Builder& Demo() {
    static const builder::Volume_Builder demo = builder::Demo_Volume();
    return demo;
}
inline const std::vector<uint8_t>& Demo_Raw() {
    static const std::vector<uint8_t> raw = Demo().Raw_Image();
    return raw;
}

// The volume's blocks from first to last as they read (appended to bytes, when given), and
// how many did not.
inline int Unreadable_Blocks(const volume::Opened_Volume& v, int32_t first, int32_t last,
                             std::vector<uint8_t>* bytes = nullptr) {
    int failed = 0;
    uint8_t block[512];
    for (int32_t b = first; b <= last; ++b) {
        failed += v.Blocks->Read_Block(b, block) != 0;
        if (bytes != nullptr)
            bytes->insert(bytes->end(), block, block + 512);
    }
    return failed;
}

// A file of these bytes, named name, is refused by Open_Image with one line that names it,
// begins (after the name) so and says so.
inline void Expect_Refused(const std::string& name, const std::vector<uint8_t>& bytes,
                           std::string_view begins, std::string_view says) {
    test_support::Temp_Dir dir;
    test_support::Write_Host_File(dir.File(name), bytes);
    const image::Opened_Image opened =
        image::Open_Image(dir.File(name), image::Image_Format::Automatic);
    EXPECT_EQ(opened.Sectors, nullptr);
    EXPECT_EQ(opened.Bytes, nullptr);
    EXPECT_EQ(opened.Error.find('\n'), std::string::npos);
    EXPECT_TRUE(opened.Error.starts_with(dir.File(name) + ": " + std::string(begins)))
        << opened.Error;
    EXPECT_NE(opened.Error.find(says), std::string::npos) << opened.Error;
}

// An image file written into a directory of its own and opened as a volume.
struct Opened {
    test_support::Temp_Dir Dir;
    volume::Opened_Volume Volume;

    Opened(const std::string& name, const std::vector<uint8_t>& bytes,
           image::Image_Format format = image::Image_Format::Automatic) {
        test_support::Write_Host_File(Dir.File(name), bytes);
        image::Image_Options options;
        options.Format = format;
        Volume = volume::Open_Volume(Dir.File(name), options, true);
    }
    const image::Track_Sector_Map* Map() const {
        return dynamic_cast<const image::Track_Sector_Map*>(Volume.Image.Sectors.get());
    }
    int Unreadable_Blocks(int32_t first, int32_t last, std::vector<uint8_t>* bytes = nullptr) {
        return flux_test::Unreadable_Blocks(Volume, first, last, bytes);
    }
};

// The blocks first to last of the demo volume, as the builder wrote them.
inline std::vector<uint8_t> Demo_Blocks(int32_t first, int32_t last) {
    const std::vector<uint8_t> all = Demo().Logical_Blocks();
    return {all.begin() + first * 512, all.begin() + (last + 1) * 512};
}

}  // namespace flux_test
