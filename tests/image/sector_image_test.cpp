// Images written of a medium's sectors: every medium in every order that fits it, against
// the volume builder's own images of the same volume; the sectors that did not read as zeros
// and runs of the mapfile; the media that do not fit an order; and the layouts' inverse.
#include "image/sector_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/doubles/memory_sector_map.h"
#include "image/mapfile.h"
#include "image/open_image.h"
#include "image/reading_sectors.h"
#include "support/memory_media.h"
#include "volume_builder.h"

namespace {

using image::Block_Layout;
using image::Block_Order;
using image::Image_Unit;
using image::Sector_State;
using test_support::Numbered_Blocks;
namespace Status = platform::BIOS_Status;

image::Sector_Image Image_Of(const std::vector<uint8_t>& raw, Block_Order from, Block_Order to,
                             std::string* refusal = nullptr) {
    const image::Opened_Image opened = image::Raw_Image_Of(raw, "disk");
    image::Reading_Sectors sectors(opened, {false, from});
    const image::Sector_Survey survey =
        image::Survey_Sectors(*sectors.Map(), sectors.Layout(), 3, true);
    if (refusal != nullptr)
        *refusal = image::Image_Refusal(survey.Geometry, survey.Layout, to);
    return image::Make_Sector_Image(survey, to);
}

// The fault to catch is a sector written where another order puts it, or a half block
// swapped: every image must be the builder's own image of the volume in that order.
TEST(Sector_Image, Every_Medium_In_Every_Order_That_Fits_It_Is_The_Builders_Image) {
    const builder::Volume_Builder floppy = Numbered_Blocks(640);
    const builder::Volume_Builder apple = Numbered_Blocks(280);
    struct Case {
        const char* What;
        const builder::Volume_Builder& Volume;
        builder::Block_Order From_Built;
        Block_Order From, To;
        builder::Block_Order To_Built;
    };
    using B = builder::Block_Order;
    const Case cases[] = {
        {"sequential to alternating", floppy, B::Sequential, Block_Order::Sequential,
         Block_Order::Alternating, B::Alternating},
        {"alternating to sequential", floppy, B::Alternating, Block_Order::Alternating,
         Block_Order::Sequential, B::Sequential},
        {"a PC floppy to its blocks (out and back)", floppy, B::Alternating,
         Block_Order::Alternating, Block_Order::Logical, B::Logical},
        {"a volume file of 640 blocks to the PC floppy", floppy, B::Logical, Block_Order::Logical,
         Block_Order::Alternating, B::Alternating},
        {"an Apple disk to its blocks (.po)", apple, B::Dos_33, Block_Order::Dos_33,
         Block_Order::Logical, B::Logical},
        {"a .po to DOS 3.3 order", apple, B::Logical, Block_Order::Logical, Block_Order::Dos_33,
         B::Dos_33},
        {"DOS 3.3 order as it is", apple, B::Dos_33, Block_Order::Dos_33, Block_Order::Dos_33,
         B::Dos_33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        std::string refusal;
        const image::Sector_Image made =
            Image_Of(c.Volume.Raw_Image(c.From_Built), c.From, c.To, &refusal);
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(made.Bytes, c.Volume.Raw_Image(c.To_Built));
        EXPECT_EQ(made.Count(Image_Unit::Read), static_cast<int>(made.Units.size()));
    }
}

// The sector map's states: a good copy (on any revolution, in conflict or not) is written;
// a bad copy, a missing sector and one of the wrong size are zeros and marked unread; a
// sector that fails twice and then reads is read, with the block reader's three tries.
TEST(Sector_Image, Sectors_That_Did_Not_Read_Are_Zeros_And_Marked) {
    image::Memory_Sector_Map disk(image::Pc_Floppy_Medium);
    for (int c = 0; c < 40; ++c) {
        for (int h = 0; h < 2; ++h) {
            for (int s = 1; s <= 8; ++s)
                std::memset(disk.Sector({c, h, s}), 0x40 + s, 512);
        }
    }
    auto put = [&](image::Sector_Address at, Sector_State state, uint8_t status) {
        image::Sector_Record r;
        r.State = state;
        r.Status = status;
        r.Reads = 5;
        r.Good_Read = status == Status::Success ? 3 : 0;
        disk.Put(at, r);
        std::memset(disk.Sector(at), 0x77, 512);
    };
    put({0, 0, 2}, Sector_State::Recovered, Status::Success);
    put({0, 0, 3}, Sector_State::Conflict, Status::Success);
    put({0, 1, 4}, Sector_State::Bad, Status::Crc_Error);
    disk.Remove({1, 0, 1});
    disk.Fail({1, 0, 2}, Status::Crc_Error, 2);
    image::Sector_Record wrong_size;
    wrong_size.Bytes = 1024;
    disk.Put({1, 0, 3}, wrong_size);

    const image::Sector_Survey survey =
        image::Survey_Sectors(disk, Block_Layout::Pc_Floppy, 3, true);
    ASSERT_EQ(survey.Sectors.size(), 640u);
    EXPECT_EQ(survey.Count(Sector_State::Recovered), 1);
    EXPECT_EQ(survey.Count(Sector_State::Conflict), 1);
    EXPECT_EQ(survey.Count(Sector_State::Bad), 1);
    EXPECT_EQ(survey.Count(Sector_State::Missing), 2);
    EXPECT_EQ(disk.Reads_Of({1, 0, 2}), 3);
    const image::Sector_Image made = image::Make_Sector_Image(survey, Block_Order::Alternating);
    ASSERT_EQ(made.Bytes.size(), 327680u);
    auto at = [&](int c, int h, int s) {
        return made.Bytes[static_cast<std::size_t>(((c * 2 + h) * 8 + s - 1) * 512 + 100)];
    };
    EXPECT_EQ(at(0, 0, 1), 0x41);
    EXPECT_EQ(at(0, 0, 2), 0x77);  // recovered: its good copy
    EXPECT_EQ(at(0, 0, 3), 0x77);  // in conflict: the first good copy
    EXPECT_EQ(at(0, 1, 4), 0);     // bad: its copy is no sector's bytes
    EXPECT_EQ(at(1, 0, 1), 0);
    EXPECT_EQ(at(1, 0, 2), 0x42);  // read on the third try
    EXPECT_EQ(at(1, 0, 3), 0);
    EXPECT_EQ(made.Count(Image_Unit::Unread), 3 * 2);

    // The mapfile's runs cover the image, in order, + and - where the sectors lie.
    const std::vector<image::Mapfile_Run> runs = image::Mapfile_Runs(made);
    const std::vector<image::Mapfile_Run> expected = {{0, 0x1600, '+'},
                                                      {0x1600, 0x200, '-'},
                                                      {0x1800, 0x800, '+'},
                                                      {0x2000, 0x200, '-'},
                                                      {0x2200, 0x200, '+'},
                                                      {0x2400, 0x200, '-'},
                                                      {0x2600, 327680 - 0x2600, '+'}};
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].Position, expected[i].Position) << i;
        EXPECT_EQ(runs[i].Size, expected[i].Size) << i;
        EXPECT_EQ(runs[i].Status, expected[i].Status) << i;
    }
}

// ddrescue's layout of a mapfile: comments, the status line, then position, size and status
// in hex, one run a line, with a comment after it or on a line of its own; a comment is one
// line whatever it holds.
TEST(Mapfile, Is_Written_As_Ddrescue_Writes_One) {
    EXPECT_EQ(image::Mapfile_Text({"Mapfile. Created by psconv", "Image: a\nb"},
                                  {{0, 0x400, '+'},
                                   {0x400, 0x200, '-', "block 2: BIOS status 10h"},
                                   {0x600, 0, '-', "block 3:\rnone"},
                                   {0x600, 0xA00, '?'}}),
              "# Mapfile. Created by psconv\n"
              "# Image: a b\n"
              "# current_pos  current_status  current_pass\n"
              "0x00000000     +               1\n"
              "#      pos        size  status\n"
              "0x00000000  0x00000400  +\n"
              "0x00000400  0x00000200  -  # block 2: BIOS status 10h\n"
              "# block 3: none\n"
              "0x00000600  0x00000A00  ?\n");
}

// A medium is written only in an order of its own kind; a volume file has no medium, and
// fits any that holds as many blocks, the places past its end then absent.
TEST(Sector_Image, A_Medium_That_Does_Not_Fit_The_Order_Is_Refused) {
    std::string refusal;
    Image_Of(Numbered_Blocks(280).Raw_Image(builder::Block_Order::Dos_33), Block_Order::Dos_33,
             Block_Order::Alternating, &refusal);
    EXPECT_EQ(refusal,
              "an Apple II disk (35 tracks of 16 sectors of 256 bytes) does not fit alternating "
              "order, which holds a PC floppy's 640 blocks; write it in logical (.po, .vol) or "
              "dos33 (.do, .dsk) order");
    Image_Of(Numbered_Blocks(640).Raw_Image(), Block_Order::Alternating, Block_Order::Dos_33,
             &refusal);
    EXPECT_NE(refusal.find("a PC floppy (2 sides of 40 tracks of 8 sectors of 512 bytes) does "
                           "not fit dos33 order"),
              std::string::npos)
        << refusal;
    Image_Of(Numbered_Blocks(800).Raw_Image(builder::Block_Order::Logical), Block_Order::Logical,
             Block_Order::Sequential, &refusal);
    EXPECT_EQ(refusal,
              "a volume file of 800 blocks does not fit sequential order, which holds a PC "
              "floppy's 640 blocks; write it in logical (.po, .vol) order");

    const builder::Volume_Builder short_volume = Numbered_Blocks(400);
    const image::Sector_Image made =
        Image_Of(short_volume.Raw_Image(builder::Block_Order::Logical), Block_Order::Logical,
                 Block_Order::Alternating, &refusal);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(made.Bytes, short_volume.Raw_Image(builder::Block_Order::Alternating));
    EXPECT_EQ(made.Count(Image_Unit::Absent), 240 * 2);
    EXPECT_EQ(made.Count(Image_Unit::Unread), 0);
}

// Which block, and which half of it, each sector is: the layouts read backwards.
TEST(Block_Of_Sector, Is_The_Inverse_Of_The_Layouts) {
    const struct {
        Block_Layout Layout;
        int32_t Blocks;
    } layouts[] = {{Block_Layout::Pc_Floppy, 640},
                   {Block_Layout::Apple_16, 320},
                   {Block_Layout::Linear, 2000}};
    for (const auto& l : layouts) {
        for (int32_t b = 0; b < l.Blocks; ++b) {
            const image::Block_Sectors sectors = image::Sectors_Of_Block(l.Layout, b);
            for (int i = 0; i < sectors.Count; ++i) {
                const image::Block_Part part = image::Block_Of_Sector(l.Layout, sectors.At[i]);
                ASSERT_EQ(part.Block, b) << static_cast<int>(l.Layout);
                ASSERT_EQ(part.Part, i) << b;
            }
        }
    }
    const struct {
        Block_Layout Layout;
        image::Sector_Address At;
    } none[] = {{Block_Layout::Pc_Floppy, {40, 0, 1}}, {Block_Layout::Pc_Floppy, {0, 0, 9}},
                {Block_Layout::Pc_Floppy, {0, 2, 1}},  {Block_Layout::Apple_16, {0, 1, 0}},
                {Block_Layout::Apple_16, {0, 0, 16}},  {Block_Layout::Apple_16, {-1, 0, 0}},
                {Block_Layout::Linear, {1, 0, 0}},     {Block_Layout::Linear, {0, 0, -1}}};
    for (const auto& n : none)
        EXPECT_EQ(image::Block_Of_Sector(n.Layout, n.At).Block, -1) << n.At.Cylinder;
}

}  // namespace
