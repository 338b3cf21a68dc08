// The block layouts over sector maps of the media they stand for, against the volume
// builder's own mappings, and a volume opened from recorded sectors of each medium.
#include "image/block_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "image/doubles/memory_sector_map.h"
#include "image/open_image.h"
#include "support/memory_media.h"
#include "volume/layout.h"
#include "volume/open_volume.h"
#include "volume_builder.h"

namespace {

using image::Block_Layout;
using image::Memory_Sector_Map;
using image::Sector_Address;
using test_support::Apple_Disk_Of;
using test_support::Numbered_Blocks;
using test_support::Pc_Floppy_Of;
namespace Status = platform::BIOS_Status;

// The fault to catch is a wrong skew: each block of the layout must be the block the builder
// put there, on the medium as the builder's own mapping lays it out.
TEST(Block_Layout, Reads_Each_Block_From_Where_The_Builder_Put_It) {
    const builder::Volume_Builder apple = Numbered_Blocks(280);
    const builder::Volume_Builder floppy = Numbered_Blocks(640);
    struct Case {
        const char* Medium;
        Memory_Sector_Map Disk;
        Block_Layout Layout;
        const builder::Volume_Builder& Built;
    };
    Case cases[] = {
        {"Apple", Apple_Disk_Of(apple.Raw_Image(builder::Block_Order::Dos_33)),
         Block_Layout::Apple_16, apple},
        {"PC floppy", Pc_Floppy_Of(floppy.Raw_Image()), Block_Layout::Pc_Floppy, floppy},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Medium);
        const std::vector<uint8_t> blocks = c.Built.Logical_Blocks();
        image::Layout_Reading reading(c.Disk, c.Layout);
        uint8_t block[512];
        for (int b = 0; b < c.Built.Blocks(); ++b) {
            ASSERT_EQ(reading.Read_Block(b, block), Status::Success) << b;
            ASSERT_EQ(std::memcmp(block, blocks.data() + b * 512, 512), 0) << "block " << b;
        }
        EXPECT_EQ(image::Medium_Blocks(c.Disk.Geometry()), c.Built.Blocks());
    }
}

// A block reads only when all its sectors do, as they are; the first that fails gives the
// block its status, and the whole block is zero.
TEST(Block_Layout, A_Block_Fails_With_Its_First_Failing_Sector) {
    struct Case {
        const char* What;
        int32_t Block;
        Sector_Address Sector;
        image::Sector_Record Record;  // how that sector reads, or
        uint8_t Fails_With;           // a failure for ever
        uint8_t Status;
    };
    image::Sector_Record recovered;
    recovered.Bytes = 256;
    recovered.State = image::Sector_State::Recovered;
    recovered.Reads = 5;
    recovered.Good_Read = 3;
    image::Sector_Record conflict = recovered;
    conflict.State = image::Sector_State::Conflict;
    image::Sector_Record bad = recovered;
    bad.State = image::Sector_State::Bad;
    bad.Status = Status::Crc_Error;
    bad.Good_Read = 0;
    image::Sector_Record large = recovered;
    large.Bytes = 512;
    const Case cases[] = {
        {"recovered on a later read", 2, {0, 0, 10}, recovered, 0, Status::Success},
        {"good copies in conflict", 2, {0, 0, 8}, conflict, 0, Status::Success},
        {"bad in every read, the second half", 9, {1, 0, 6}, bad, 0, Status::Crc_Error},
        {"of another size", 2, {0, 0, 8}, large, 0, Status::Sector_Not_Found},
        {"missing from its track",
         17,
         {2, 0, 4},
         {},
         Status::Address_Mark_Not_Found,
         Status::Address_Mark_Not_Found},
        {"past the medium", 280, {}, {}, 0, Status::Sector_Not_Found},
        {"before the medium", -1, {}, {}, 0, Status::Sector_Not_Found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Memory_Sector_Map disk(image::Apple_525_Medium);
        for (int t = 0; t < 35; ++t) {
            for (int s = 0; s < 16; ++s)
                std::fill_n(disk.Sector({t, 0, s}), 256, 0x5A);
        }
        if (c.Fails_With != 0) {
            disk.Fail(c.Sector, c.Fails_With);
        } else if (c.Block >= 0 && c.Block < 280) {
            disk.Put(c.Sector, c.Record);
            std::fill_n(disk.Sector(c.Sector), c.Record.Bytes, 0x5A);
        }
        image::Layout_Reading reading(disk, Block_Layout::Apple_16);
        uint8_t block[512];
        std::fill(std::begin(block), std::end(block), 0xEE);
        EXPECT_EQ(reading.Read_Block(c.Block, block), c.Status);
        const uint8_t expected = c.Status == Status::Success ? 0x5A : 0;
        EXPECT_TRUE(std::all_of(std::begin(block), std::end(block),
                                [&](uint8_t b) { return b == expected; }));
    }
}

// A volume on recorded sectors of either medium opens as a raw image of it does, in the
// layout of its medium, and the drive the BIOS reads presents its blocks.
TEST(Block_Layout, A_Volume_Opens_From_The_Recorded_Sectors_Of_Either_Medium) {
    builder::Volume_Builder v("RECORD", 280);
    v.Add_Text_File("ONE.TEXT", "first line\nsecond line\n");
    v.Add_Code_File("TWO.CODE", {{"MAIN", 2000}});
    struct Case {
        const char* Medium;
        Memory_Sector_Map Disk;
        volume::Layout_Kind Kind;
        int32_t Blocks;
    };
    Case cases[] = {
        {"Apple", Apple_Disk_Of(v.Raw_Image(builder::Block_Order::Dos_33)),
         volume::Layout_Kind::Apple_Disk, 280},
        {"PC floppy", Pc_Floppy_Of(v.Raw_Image()), volume::Layout_Kind::Pc_Floppy, 640},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Medium);
        image::Opened_Image recorded;
        recorded.Path = "disk";
        recorded.Sectors = std::make_unique<Memory_Sector_Map>(std::move(c.Disk));
        volume::Opened_Volume opened = volume::Open_Volume(std::move(recorded), std::nullopt);
        ASSERT_NE(opened.Disk(), nullptr) << opened.Error;
        EXPECT_TRUE(opened.Shape.Reading.Recorded);
        EXPECT_TRUE(opened.Shape.Verified) << volume::Verdict_Text(opened.Shape);
        EXPECT_EQ(opened.Shape.Blocks, c.Blocks);
        EXPECT_EQ(volume::Layout_Of(opened).Kind, c.Kind);
        const std::vector<uint8_t> blocks = v.Logical_Blocks();
        uint8_t sector[512];
        for (int32_t b = 0; b < 280; ++b) {
            const image::Drive_Address a = image::Place_On_Drive(platform::Floppy_Geometry, b);
            ASSERT_EQ(opened.Disk()->Read_Sector(a.Track, a.Head, a.Sector, sector), 0) << b;
            ASSERT_EQ(std::memcmp(sector, blocks.data() + b * 512, 512), 0) << b;
        }
    }
}

}  // namespace
