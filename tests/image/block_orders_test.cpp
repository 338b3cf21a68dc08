// Where a volume's blocks lie, against the volume builder's own independent mapping.
#include "image/block_orders.h"

#include <gtest/gtest.h>

#include "volume_builder.h"

namespace {

using image::Block_Order;

TEST(Block_Orders, Every_Block_Lies_Where_The_Builder_Puts_It) {
    for (int b = 0; b < 640; ++b) {
        const builder::Physical_Sector p = builder::Block_To_Sector(b);
        for (auto [order, built] :
             {std::pair{Block_Order::Alternating, builder::Block_Order::Alternating},
              std::pair{Block_Order::Sequential, builder::Block_Order::Sequential}}) {
            const image::Block_Place place = image::Place_In_Image(order, b);
            ASSERT_EQ(place.Offset[0], builder::Raw_Offset(p.Track, p.Head, p.Sector, built)) << b;
            ASSERT_EQ(place.Offset[1], place.Offset[0] + 256);
        }
        // A PC floppy out and back is the logical order.
        ASSERT_EQ(
            image::Place_In_Image(Block_Order::Logical, b).Offset[0],
            builder::Raw_Offset(p.Track, p.Head, p.Sector, builder::Block_Order::Out_And_Back));
    }
    for (int b = 0; b < 320; ++b) {
        const image::Block_Place place = image::Place_In_Image(Block_Order::Dos_33, b);
        const auto [first, second] = builder::Dos_33_Offsets(b);
        ASSERT_EQ(place.Offset[0], first) << b;
        ASSERT_EQ(place.Offset[1], second) << b;
    }
    // Block 2 of an Apple disk in DOS 3.3 order: sectors 11 and 10 of track 0; block 15 is
    // sectors 1 and 15 of track 1.
    EXPECT_EQ(image::Place_In_Image(Block_Order::Dos_33, 2).Offset[0], 11 * 256);
    EXPECT_EQ(image::Place_In_Image(Block_Order::Dos_33, 2).Offset[1], 10 * 256);
    EXPECT_EQ(image::Place_In_Image(Block_Order::Dos_33, 15).Offset[0], 4096 + 256);
    EXPECT_EQ(image::Place_In_Image(Block_Order::Dos_33, 15).Offset[1], 4096 + 15 * 256);
}

// Each drive holds every block of its volume at one address of its own, and the directory
// at head 0, track 0, sectors 3 to 6.
TEST(Block_Orders, Drives_Hold_Each_Block_Once) {
    for (int32_t blocks : {6, 640, 641, 1600, 32767}) {
        const platform::Drive_Geometry g = image::Geometry_For(blocks);
        ASSERT_GE(g.Blocks(), blocks);
        ASSERT_LE(g.Cylinders, 1024) << "a cylinder the BIOS cannot be given";
        ASSERT_LE(g.Sectors, 63);
        for (int32_t b = 0; b < g.Blocks(); ++b) {
            const image::Drive_Address a = image::Place_On_Drive(g, b);
            ASSERT_EQ(image::Block_On_Drive(g, a.Track, a.Head, a.Sector), b) << blocks;
        }
        for (int32_t b = 2; b <= 5; ++b) {
            const image::Drive_Address a = image::Place_On_Drive(g, b);
            EXPECT_EQ(a.Head, 0);
            EXPECT_EQ(a.Track, 0);
            EXPECT_EQ(a.Sector, b + 1);
        }
        EXPECT_EQ(image::Block_On_Drive(g, g.Cylinders, 0, 1), -1);
        EXPECT_EQ(image::Block_On_Drive(g, 0, 0, g.Sectors + 1), -1);
    }
    EXPECT_EQ(image::Geometry_For(640), platform::Floppy_Geometry);
    EXPECT_NE(image::Geometry_For(641), platform::Floppy_Geometry);
}

TEST(Block_Orders, The_Orders_Tried_Fit_The_Size_The_Usual_First) {
    using O = Block_Order;
    struct Case {
        uint64_t Bytes;
        bool Device;
        const char* Name;
        std::vector<O> Orders;
    };
    const Case cases[] = {
        {327680, false, "disk.img", {O::Alternating, O::Sequential, O::Logical}},
        {143360, false, "disk.do", {O::Dos_33, O::Logical, O::Alternating, O::Sequential}},
        {143360, false, "disk.img", {O::Dos_33, O::Logical, O::Alternating, O::Sequential}},
        {143360, false, "DISK.PO", {O::Logical, O::Dos_33, O::Alternating, O::Sequential}},
        {262144, false, "system.vol", {O::Logical, O::Alternating, O::Sequential}},
        {819200, false, "pascal.po", {O::Logical}},
        {819200, true, "/dev/sdb", {O::Logical, O::Alternating, O::Sequential}},
        {3072, false, "tiny.vol", {O::Logical, O::Dos_33, O::Alternating, O::Sequential}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image::Orders_To_Try(c.Bytes, c.Device, c.Name), c.Orders) << c.Name;
    EXPECT_EQ(image::Medium_Blocks(O::Dos_33, 143360, false), 280);
    EXPECT_EQ(image::Medium_Blocks(O::Dos_33, 163840, false), 320);
    EXPECT_EQ(image::Medium_Blocks(O::Logical, 100u << 20, false), 32767);
    EXPECT_EQ(image::Medium_Blocks(O::Alternating, 204800, false), 640) << "a dump cut short";
}

}  // namespace
