// The volume's layout as the image was opened: its medium, where each block lies on it, and
// which blocks a dump cut short lacks; and the health check over each.
#include "volume/layout.h"

#include <gtest/gtest.h>

#include <tuple>

#include "image/open_image.h"
#include "support/test_run.h"
#include "volume/health_check.h"
#include "volume/open_volume.h"
#include "volume_builder.h"

namespace {

using volume::Layout_Kind;

builder::Volume_Builder Two_Files(int blocks) {
    builder::Volume_Builder v("LAYOUT", blocks);
    v.Add_Text_File("A.TEXT", "alpha\nbeta\n");
    v.Add_Code_File("B.CODE", {{"MAIN", 3000}});
    return v;
}

volume::Opened_Volume Open(const builder::Volume_Builder& v, builder::Block_Order order,
                           const std::string& name, std::size_t keep_bytes = 0) {
    std::vector<uint8_t> bytes = v.Raw_Image(order);
    if (keep_bytes != 0)
        bytes.resize(keep_bytes);
    return volume::Open_Volume(image::Raw_Image_Of(bytes, name), std::nullopt);
}

TEST(Layout, Follows_The_Order_The_Volume_Was_Read_In) {
    struct Case {
        builder::Block_Order Built;
        int Blocks;
        const char* Name;
        Layout_Kind Kind;
    };
    for (const Case& c :
         {Case{builder::Block_Order::Alternating, 640, "v.img", Layout_Kind::Pc_Floppy},
          Case{builder::Block_Order::Sequential, 640, "v.img", Layout_Kind::Pc_Floppy},
          Case{builder::Block_Order::Dos_33, 280, "v.do", Layout_Kind::Apple_Disk},
          Case{builder::Block_Order::Logical, 1600, "v.vol", Layout_Kind::Block_File}}) {
        SCOPED_TRACE(c.Name);
        const volume::Opened_Volume opened = Open(Two_Files(c.Blocks), c.Built, c.Name);
        ASSERT_NE(opened.Disk(), nullptr) << opened.Error;
        const volume::Volume_Layout layout = volume::Layout_Of(opened);
        EXPECT_EQ(layout.Kind, c.Kind);
        EXPECT_EQ(layout.Blocks, c.Blocks);
        EXPECT_TRUE(layout.Raw);
        EXPECT_EQ(layout.Image_Bytes, Two_Files(c.Blocks).Raw_Image(c.Built).size());
    }
}

TEST(Layout, Places_Blocks_On_Their_Medium) {
    volume::Volume_Layout floppy;
    for (const auto& [block, cylinder, head, sector] :
         {std::tuple{0, 0, 0, 1}, std::tuple{319, 39, 0, 8}, std::tuple{320, 39, 1, 1},
          std::tuple{639, 0, 1, 8}}) {
        const volume::Medium_Place p = volume::Place_Of(floppy, block);
        EXPECT_EQ(std::tie(p.Cylinder, p.Head, p.Sector), std::tie(cylinder, head, sector))
            << block;
    }
    volume::Volume_Layout apple;
    apple.Kind = Layout_Kind::Apple_Disk;
    apple.Blocks = 280;
    // Block i of a track is two sectors of it in DOS 3.3's interleave.
    for (const auto& [block, track, first, second] :
         {std::tuple{0, 0, 0, 14}, std::tuple{9, 1, 13, 12}, std::tuple{279, 34, 1, 15}}) {
        const volume::Medium_Place p = volume::Place_Of(apple, block);
        EXPECT_EQ(std::tie(p.Track, p.Sectors[0], p.Sectors[1]), std::tie(track, first, second))
            << block;
        const auto halves = builder::Dos_33_Offsets(block);
        EXPECT_EQ(p.Track * 4096 + p.Sectors[0] * 256, halves.first);
        EXPECT_EQ(p.Track * 4096 + p.Sectors[1] * 256, halves.second);
    }
    volume::Volume_Layout file;
    file.Kind = Layout_Kind::Block_File;
    EXPECT_EQ(volume::Place_Of(file, 3).Offset, 1536);
}

// A dump cut short lacks blocks by where the order puts them: the last ones of a volume
// file, but side 1's first cylinders' blocks, from 320 on, too of a PC floppy read
// cylinder by cylinder.
TEST(Layout, Tells_The_Blocks_A_Dump_Cut_Short_Lacks) {
    const builder::Volume_Builder v = Two_Files(640);
    constexpr std::size_t Kept = 200 * 512;  // cylinders 0 to 11 both sides, 12 side 0
    const auto logical = Open(v, builder::Block_Order::Logical, "v.vol", Kept);
    const auto alternating = Open(v, builder::Block_Order::Alternating, "v.img", Kept);
    ASSERT_NE(logical.Disk(), nullptr) << logical.Error;
    ASSERT_NE(alternating.Disk(), nullptr) << alternating.Error;
    const auto by_logical = volume::Layout_Of(logical);
    const auto by_alternating = volume::Layout_Of(alternating);
    ASSERT_EQ(by_alternating.Order, image::Block_Order::Alternating);
    for (const auto& [block, in_logical, in_alternating] :
         {std::tuple{199, true, false}, std::tuple{200, false, false}, std::tuple{103, true, true},
          std::tuple{104, true, false}, std::tuple{543, false, false}, std::tuple{544, false, true},
          std::tuple{639, false, true}}) {
        EXPECT_EQ(volume::Beyond_Image(by_logical, block), !in_logical) << block;
        EXPECT_EQ(volume::Beyond_Image(by_alternating, block), !in_alternating) << block;
    }

    // The check reads them as unreadable, and knows them for what they are.
    test_support::Test_Run run;
    run.Insert(0, alternating.Disk());
    run.Volume.Layout = by_alternating;
    const volume::Health_Report r = volume::Check_Volume(run.Volume);
    ASSERT_EQ(r.Unreadable.size(), 640u - 200u);
    EXPECT_EQ(r.Unreadable.front().Block, 104);
    EXPECT_EQ(r.Unreadable.back().Block, 543);
    for (const auto& s : r.Unreadable)
        EXPECT_TRUE(s.Beyond_Image) << s.Block;
}

TEST(Layout, The_Check_Reads_A_Volume_Past_The_Floppy) {
    builder::Volume_Builder v = Two_Files(1600);
    v.Add_File("LATE.DATA", builder::Kind::Data, std::vector<uint8_t>(512 * 1583, 3));
    const auto opened = Open(v, builder::Block_Order::Logical, "big.vol");
    ASSERT_NE(opened.Disk(), nullptr) << opened.Error;
    test_support::Test_Run run;
    run.Insert(0, opened.Disk());
    run.Volume.Layout = volume::Layout_Of(opened);
    const volume::Health_Report r = volume::Check_Volume(run.Volume);
    EXPECT_TRUE(r.Sound());
    EXPECT_EQ(r.Usage.Owner.size(), 1600u);
    EXPECT_EQ(r.Usage.Owner[1599], 3);
    EXPECT_EQ(r.Usage.Free_Blocks, 0);
    ASSERT_EQ(r.Files.size(), 3u);
}

}  // namespace
