// psconv check of a medium whose sectors were read in every way a flux or bitstream reader
// records (a sector map in memory): the report's lines of how sectors were read, the map's
// marks, the JSON, the picture (rendered with rsvg-convert, its pixels looked at), and a
// drive that is not read again for it.
#include <gtest/gtest.h>
#include <png.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "support/memory_media.h"
#include "volume_builder.h"

namespace {

using cli_test::Check_Opened;
using image::Sector_State;
using test_support::Demo_Read_Over_Revolutions;

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t a = text.find(from);
    const std::size_t b = text.find(to, a == std::string::npos ? 0 : a);
    return a == std::string::npos || b == std::string::npos ? text : text.substr(a, b - a);
}

TEST(Check_Sectors, The_Report_Tells_How_Each_Sector_Was_Read) {
    cli::Options o;
    o.Which = cli::Command::Check;
    o.Map = true;
    const cli_test::Checked c = Check_Opened(Demo_Read_Over_Revolutions(), o);
    EXPECT_FALSE(c.Sound);
    EXPECT_EQ(c.Err, "");
    EXPECT_EQ(
        Between(c.Out, "  unreadable sectors", "  files:"),
        "  unreadable sectors (3):\n"
        "    block   20  cylinder  2 head 0 sector  5  BIOS status 10h  in RUN1.SASU\n"
        "    block   60  cylinder  7 head 0 sector  5  BIOS status 04h  in free space\n"
        "    block   61  cylinder  7 head 0 sector  6  BIOS status 02h  in free space\n"
        "  sectors not simply read on the first revolution (6 of 640):\n"
        "    cylinder  1 head 0 sector  4  block   11  good copies that disagree: "
        "revolution 1's of 5 is used  in SORT.TEXT\n"
        "    cylinder  2 head 0 sector  5  block   20  bad in all 5 revolutions  in RUN1.SASU\n"
        "    cylinder  3 head 0 sector  6  block   29  recovered on revolution 3 of 5  in "
        "LAB.TADA\n"
        "    cylinder  7 head 0 sector  5  block   60  missing: its ID on 2 of 5 revolutions, "
        "no data  in free space\n"
        "    cylinder  7 head 0 sector  6  block   61  missing on all 5 revolutions  in free "
        "space\n"
        "    cylinder  7 head 0 sector  7  block   62  read on the first of 5 revolutions, "
        "deleted data  in free space\n");
    EXPECT_NE(c.Out.find("\n  not sound: 3 unreadable sectors, 0 directory problems; 1 file "
                         "damaged, 0 files suspect; sectors: 1 recovered on a later revolution, "
                         "1 with good copies that disagree\n"),
              std::string::npos)
        << c.Out;
    // The map marks the blocks recovered (~) and in conflict (!), and names the marks.
    EXPECT_NE(c.Out.find("      1 aab!bbcc ........  8-15, 624-631\n"), std::string::npos) << c.Out;
    EXPECT_NE(c.Out.find("      3 eefff~gg ........  24-31, 608-615\n"), std::string::npos);
    EXPECT_NE(c.Out.find("X unreadable   ? suspect file   ~ recovered   ! good copies disagree\n"),
              std::string::npos);

    o.Map = false;
    o.Json = true;
    const cli_test::Checked json = Check_Opened(Demo_Read_Over_Revolutions(), o);
    ASSERT_EQ(json.Json.size(), 1u);
    const std::string& object = json.Json[0];
    EXPECT_NE(
        object.find("\"sectors\": {\"count\": 640, \"read\": 635, \"recovered\": 1, "
                    "\"conflict\": 1, \"bad\": 1, \"missing\": 2, \"deleted\": 1, \"told\": ["),
        std::string::npos)
        << object;
    EXPECT_NE(object.find("{\"cylinder\": 3, \"head\": 0, \"sector\": 6, \"block\": 29, \"state\": "
                          "\"recovered\", \"bios_status\": 0, \"deleted\": false, \"reads\": 5, "
                          "\"seen\": 5, \"good_read\": 3, \"text\": \"recovered on revolution 3 of "
                          "5\", \"in\": \"file\", \"entries\": [7]}"),
              std::string::npos)
        << object;
    EXPECT_NE(object.find("\"map\": \"==####aaaab!bbccccddXdddeefff~gg"), std::string::npos);
}

// An Apple disk's sectors are named as DOS 3.3 order numbers them, each half of its block.
TEST(Check_Sectors, An_Apple_Sector_Is_Named_By_Its_Track_Its_Sector_And_Its_Half) {
    builder::Volume_Builder v("APPLE", 280);
    v.Add_Text_File("ONE.TEXT", std::string(3000, 'a') + "\n");
    image::Memory_Sector_Map disk =
        test_support::Apple_Disk_Of(v.Raw_Image(builder::Block_Order::Dos_33));
    // Block 25: track 3, physical sectors 4 and 6 (DOS 3.3 sectors 13 and 12).
    image::Sector_Record recovered;
    recovered.Bytes = 256;
    recovered.State = Sector_State::Recovered;
    recovered.Reads = 4;
    recovered.Good_Read = 2;
    test_support::Record_Reading(disk, {3, 0, 6}, recovered);
    cli::Options o;
    o.Which = cli::Command::Check;
    const cli_test::Checked c =
        Check_Opened(test_support::Recorded_Image(std::move(disk), "disk.woz"), o);
    EXPECT_TRUE(c.Sound) << c.Out;
    EXPECT_NE(c.Out.find("  sectors not simply read on the first revolution (1 of 560):\n"
                         "    track  3 sector 12  block   25 (second half)  recovered on "
                         "revolution 2 of 4  in free space\n"),
              std::string::npos)
        << c.Out;
    EXPECT_NE(c.Out.find("\n  sound; sectors: 1 recovered on a later revolution\n"),
              std::string::npos);
}

// A drive costs as long to read again as the check took: its sectors are what its blocks
// read with, and no sector is asked for twice.
TEST(Check_Sectors, A_Drive_Is_Not_Read_Again) {
    image::Opened_Image opened = Demo_Read_Over_Revolutions(true);
    auto* disk = static_cast<image::Memory_Sector_Map*>(opened.Sectors.get());
    cli::Options o;
    o.Which = cli::Command::Check;
    std::ostringstream out, err;
    cli::Session s({out, err, false, nullptr, 0, false, nullptr});
    std::string error;
    ASSERT_TRUE(s.Open(std::move(opened), std::nullopt, error, true)) << error;
    const int before = disk->Reads_Of({20, 1, 3});
    std::vector<std::string> json;
    cli::Check_Loaded(s, o, "/dev/fd0", json);
    EXPECT_EQ(disk->Reads_Of({20, 1, 3}), before + 1);
    // Only the unreadable sectors are told of: the rest is not known without reading again.
    EXPECT_EQ(Between(out.str(), "  sectors not simply", "  files:"), out.str());
}

// The picture as a viewer shows it: rendered by librsvg, each damaged sector in its colour
// where the sector lies, a sound one in the colour of its file; a name with XML's own
// characters and bytes that are no UTF-8 does not break it.
TEST(Check_Sectors, The_Picture_Shows_Each_Sector_As_It_Was_Found) {
    std::string shell;
    if (cli_test::Shell("command -v rsvg-convert >/dev/null", shell) != 0)
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed: the picture is not rendered";
    test_support::Temp_Dir dir;
    test_support::Current_Directory_Guard cwd(dir.Path());
    cli::Options o;
    o.Which = cli::Command::Check;
    o.Svg = "disk.svg";
    const cli_test::Checked c =
        Check_Opened(Demo_Read_Over_Revolutions(false, "a&b<c\xff\xc1\xbf\xed\xa0\x80\x01.scp"), o);
    EXPECT_EQ(c.Err, "");
    ASSERT_EQ(cli_test::Shell("rsvg-convert disk.svg -o disk.png 2>&1", shell), 0) << shell;

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&png, "disk.png"), 0) << png.message;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    ASSERT_NE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr), 0) << png.message;
    image::Sector_Survey floppy;
    floppy.Geometry = image::Pc_Floppy_Medium;
    auto colour_at = [&](image::Sector_Address at) {
        const cli::Svg_Point p = cli::Svg_Sector_Centre(floppy, at);
        const std::size_t i =
            (static_cast<std::size_t>(p.Y) * png.width + static_cast<std::size_t>(p.X)) * 3;
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", pixels[i], pixels[i + 1], pixels[i + 2]);
        return std::string(hex);
    };
    EXPECT_EQ(colour_at({2, 0, 5}), "#d7191c");   // bad in every revolution
    EXPECT_EQ(colour_at({3, 0, 6}), "#ff7f00");   // recovered
    EXPECT_EQ(colour_at({1, 0, 4}), "#e7298a");   // good copies disagree
    EXPECT_EQ(colour_at({7, 0, 6}), "#1a1a1a");   // missing
    EXPECT_EQ(colour_at({3, 0, 7}), "#e5c494");   // LAB.TADA, read
    EXPECT_EQ(colour_at({0, 0, 3}), "#08519c");   // the directory
    EXPECT_EQ(colour_at({20, 1, 3}), "#e6e6e6");  // free
}

// A volume file has no medium to draw; one picture is of one image.
TEST(Check_Sectors, What_Has_No_Picture_Is_Told) {
    test_support::Temp_Dir dir;
    test_support::Current_Directory_Guard cwd(dir.Path());
    builder::Volume_Builder large("LARGE", 1000);
    large.Add_Text_File("ONE.TEXT", "one line\n");
    ASSERT_TRUE(large.Write_Raw_Image(dir.File("demo.vol"), builder::Block_Order::Logical));
    auto r = cli_test::Psconv({"check", "--svg", "out.svg", "demo.vol"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "psconv: demo.vol: a volume file has no tracks or sectors to draw (check --map draws "
              "its blocks); no picture written\n");
    r = cli_test::Psconv({"check", "--svg", "out.svg", "demo.vol", "demo.vol"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(cli_test::Listing(dir.Path()), std::vector<std::string>{"demo.vol"});

    // A picture there already is kept, but with --force, and the disk is not read for it.
    ASSERT_TRUE(builder::Demo_Volume().Write_Raw_Image(dir.File("demo.img")));
    test_support::Write_Host_File(dir.File("old.svg"), {'<'});
    r = cli_test::Psconv({"check", "--svg", "old.svg", "demo.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "psconv: demo.img: old.svg exists (--force overwrites it)\n");
    EXPECT_EQ(test_support::Read_Host_File(dir.File("old.svg")), std::vector<uint8_t>{'<'});
    r = cli_test::Psconv({"check", "--svg", "old.svg", "--force", "demo.img"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_GT(test_support::Read_Host_File(dir.File("old.svg")).size(), 1000u);
}

}  // namespace
