// NIB images, and 2IMG images of nibbles: every block of the volume read through the GCR
// decoder where the Apple skew puts it, a damaged sector costing its block alone, and a
// file of the wrong size refused with one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "packers/nib_writer.h"
#include "packers/two_img_writer.h"
#include "support/test_run.h"
#include "volume/open_volume.h"
#include "volume_builder.h"

namespace {

using image::Opened_Image;
using test_support::Temp_Dir;
namespace Status = platform::BIOS_Status;

std::vector<uint8_t> Volume_Blocks() {
    return builder::Demo_Volume(280).Raw_Image(builder::Block_Order::Logical);
}

// Every block of the volume as the image's recorded reading gives it, and each status.
void Expect_Blocks(Opened_Image image, const std::vector<uint8_t>& blocks,
                   const std::vector<std::pair<int, uint8_t>>& failing = {}) {
    ASSERT_TRUE(image.Sectors) << image.Error;
    EXPECT_EQ(image.Sectors->Geometry(), image::Apple_525_Medium);
    const std::vector<image::Reading> readings = image::Readings_To_Try(image, std::nullopt);
    ASSERT_TRUE(readings.front().Recorded);
    const auto source = image::Open_Reading(image, readings.front());
    uint8_t block[512];
    for (int b = 0; b < 280; ++b) {
        uint8_t expected = Status::Success;
        for (const auto& [at, status] : failing)
            expected = at == b ? status : expected;
        ASSERT_EQ(source->Read_Block(b, block), expected) << "block " << b;
        if (expected == Status::Success) {
            ASSERT_EQ(std::memcmp(block, blocks.data() + b * 512, 512), 0) << "block " << b;
        }
    }
}

TEST(Nib, Every_Block_Reads_Where_The_Apple_Skew_Puts_It) {
    Temp_Dir dir;
    const std::vector<uint8_t> blocks = Volume_Blocks();
    const std::string path = dir.File("demo.nib");
    test_support::Write_Host_File(path, packers::Nib_Image(blocks));
    Opened_Image opened = image::Open_Image(path, image::Image_Format::Automatic);
    EXPECT_EQ(opened.Recorded_Format, image::Image_Format::Nib);
    Expect_Blocks(std::move(opened), blocks);

    // The volume found in it is the recorded one.
    const volume::Opened_Volume v = volume::Open_Volume(path, {});
    ASSERT_TRUE(v.Disk()) << v.Error;
    EXPECT_TRUE(v.Shape.Reading.Recorded);
    EXPECT_TRUE(v.Shape.Verified);
    EXPECT_EQ(volume::Reading_Text(v.Image, v.Shape.Reading),
              "the sectors as a NIB image records them");
}

TEST(Nib, A_Damaged_Sector_Costs_Its_Block_Alone) {
    Temp_Dir dir;
    const std::vector<uint8_t> blocks = Volume_Blocks();
    const std::string path = dir.File("damaged.nib");
    // Track 3: physical sector 2 (ProDOS slot 1, block 24's second half) of a bad checksum,
    // physical 9 (slot 12, block 30's first half) without a data field, physical 5 (slot 10,
    // block 29's first half) not there at all.
    test_support::Write_Host_File(path, packers::Nib_Image(blocks, [](encoders::Gcr_Track& t) {
                                      if (t.Track != 3)
                                          return;
                                      t.Sectors[2].Bad_Data_Checksum = true;
                                      t.Sectors[9].No_Data = true;
                                      t.Sectors[5].No_Address = true;
                                      t.Sectors[5].No_Data = true;
                                  }));
    Expect_Blocks(image::Open_Image(path, image::Image_Format::Automatic), blocks,
                  {{24, Status::Crc_Error},
                   {30, Status::Address_Mark_Not_Found},
                   {29, Status::Sector_Not_Found}});
}

TEST(Nib, A_2img_Of_Nibbles_Is_Read_As_A_Nib_And_A_Wrong_Size_Refused) {
    Temp_Dir dir;
    const std::vector<uint8_t> blocks = Volume_Blocks();
    const std::vector<uint8_t> nib = packers::Nib_Image(blocks);
    const std::vector<uint8_t> file = packers::Two_Img_Image(nib, {.Creator = "WOOF", .Format = 2});
    const std::string path = dir.File("demo.2mg");
    test_support::Write_Host_File(path, file);
    Opened_Image opened = image::Open_Image(path, image::Image_Format::Automatic);
    ASSERT_TRUE(opened.Header);
    EXPECT_EQ(opened.Header->Data, image::Header_Data::Nibbles);
    EXPECT_EQ(opened.Recorded_Format, image::Image_Format::Nib);
    Expect_Blocks(std::move(opened), blocks);

    const std::string cut = dir.File("cut.nib");
    test_support::Write_Host_File(cut, std::vector<uint8_t>(nib.begin(), nib.end() - 6656));
    EXPECT_EQ(image::Open_Image(cut, image::Image_Format::Nib).Error,
              cut +
                  ": NIB nibbles of an Apple disk are 35 tracks of 6656 bytes (232960), but "
                  "these are 226304");
}

}  // namespace
