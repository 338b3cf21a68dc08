// 2IMG images: the disk after the header is read as a raw image in the order the header
// says first, what the header says of the disk is kept for the listings, and a header that
// does not fit its file is refused with one line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "packers/archive_writer.h"
#include "packers/two_img_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using image::Block_Order;
using image::Header_Data;
using image::Opened_Image;
using packers::Put_Word;
using test_support::Temp_Dir;

// A 2IMG file of the data in the format (0 DOS 3.3 order, 1 ProDOS order, 2 nibbles).
std::vector<uint8_t> Two_Img(const std::vector<uint8_t>& data, uint32_t format, uint32_t flags,
                             uint32_t blocks = 0, std::size_t comment = 0) {
    return packers::Two_Img_Image(
        data, {.Format = format, .Flags = flags, .Blocks = blocks, .Comment_Bytes = comment});
}

// The raw reader's bytes, by its reads and by its spans (which read ahead in one call).
void Expect_Bytes(image::Image_Bytes& bytes, const std::vector<uint8_t>& expected) {
    ASSERT_EQ(bytes.Size(), expected.size());
    std::vector<uint8_t> read(expected.size());
    bytes.Read(0, static_cast<int>(read.size()), read.data());
    EXPECT_EQ(read, expected);
    std::vector<uint8_t> spanned;
    for (int64_t at = 0; at < static_cast<int64_t>(expected.size());) {
        const uint8_t* run = nullptr;
        const int got = bytes.Span(at, static_cast<int>(expected.size() - at), run);
        ASSERT_GT(got, 0);
        spanned.insert(spanned.end(), run, run + got);
        at += got;
    }
    EXPECT_EQ(spanned, expected);
}

TEST(Two_Img, Its_Disk_Is_Read_In_The_Order_Its_Header_Says) {
    // Apple disks of 280 blocks, whose size alone says DOS 3.3 order first.
    const builder::Volume_Builder volume = builder::Demo_Volume(280);
    const std::vector<uint8_t> dos = volume.Raw_Image(builder::Block_Order::Dos_33);
    const std::vector<uint8_t> prodos = volume.Raw_Image(builder::Block_Order::Logical);
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        const std::vector<uint8_t>& Data;
        Block_Order Usual;
        Header_Data Data_Kind;
        bool Write_Protected;
        std::optional<int> Volume;
    };
    const Case cases[] = {
        {"dos.2mg", Two_Img(dos, 0, 0x80000100u | 17), dos, Block_Order::Dos_33,
         Header_Data::Dos_33_Order, true, 17},
        {"prodos.2mg", Two_Img(prodos, 1, 0), prodos, Block_Order::Logical,
         Header_Data::Prodos_Order, false, std::nullopt},
        // A comment that makes the file whole blocks: only its first bytes are read at open,
        // the rest of the disk as it is asked for, from after the header.
        {"comment.2mg", Two_Img(prodos, 1, 0, 0, 448), prodos, Block_Order::Logical,
         Header_Data::Prodos_Order, false, std::nullopt},
    };
    Temp_Dir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File(c.Name);
        test_support::Write_Host_File(path, c.File);
        // The file itself, and the file in a zip archive.
        const std::string zip = path + ".zip";
        test_support::Write_Host_File(zip,
                                      packers::Packed(packers::Packing::Zip, {{c.Name, c.File}}));
        for (const std::string& opened_path : {path, zip}) {
            const Opened_Image opened =
                image::Open_Image(opened_path, image::Image_Format::Automatic);
            ASSERT_TRUE(opened.Bytes) << opened.Error;
            Expect_Bytes(*opened.Bytes, c.Data);
            EXPECT_EQ(image::Readings_To_Try(opened, std::nullopt).front(),
                      (image::Reading{false, c.Usual}));
            ASSERT_TRUE(opened.Header);
            EXPECT_EQ(opened.Header->Format, "2IMG");
            EXPECT_EQ(opened.Header->Creator, "CdrP");
            EXPECT_EQ(opened.Header->Data, c.Data_Kind);
            EXPECT_EQ(opened.Header->Write_Protected, c.Write_Protected);
            EXPECT_EQ(opened.Header->Volume_Number, c.Volume);
        }
    }
    // Some writers give a ProDOS disk's blocks and no length.
    std::vector<uint8_t> woof = Two_Img(prodos, 1, 0, 280);
    Put_Word(woof, 0x1C, 0);
    test_support::Write_Host_File(dir.File("woof.2mg"), woof);
    const Opened_Image opened =
        image::Open_Image(dir.File("woof.2mg"), image::Image_Format::Automatic);
    ASSERT_TRUE(opened.Bytes) << opened.Error;
    Expect_Bytes(*opened.Bytes, prodos);
}

TEST(Two_Img, A_Header_That_Does_Not_Fit_Its_File_Is_Refused_With_One_Line) {
    const std::vector<uint8_t> dos =
        builder::Demo_Volume(280).Raw_Image(builder::Block_Order::Dos_33);
    const std::vector<uint8_t> good = Two_Img(dos, 0, 0);
    const auto with = [&](std::size_t at, uint32_t value) {
        std::vector<uint8_t> file = good;
        Put_Word(file, at, value);
        return file;
    };
    struct Case {
        const char* What;
        std::vector<uint8_t> File;
        image::Image_Format Format;
        std::string Says;
    };
    const auto Auto = image::Image_Format::Automatic;
    const Case cases[] = {
        {"data past the end", with(0x1C, 143360 + 512), Auto,
         "a 2IMG image whose header puts its disk's data at bytes 64 to 143935, but the file "
         "has 143424 bytes"},
        {"data in the header", with(0x18, 16), Auto,
         "a 2IMG image whose header puts its disk's data at byte 16, inside the header"},
        {"offset and length that wrap", with(0x18, 0xFFFFFFFFu), Auto,
         "a 2IMG image whose header puts its disk's data at bytes 4294967295 to 4295110654, but "
         "the file has 143424 bytes"},
        {"no data", with(0x1C, 0), Auto,
         "a 2IMG image whose header gives its disk's data no bytes"},
        {"a format 2IMG has not", with(0x0C, 3), Auto,
         "a 2IMG image whose header names a data format 3 that 2IMG has not (0 DOS 3.3 order, "
         "1 ProDOS order, 2 nibbles)"},
        {"a comment past the end",
         [&] {
             std::vector<uint8_t> file = with(0x20, 143424);
             Put_Word(file, 0x24, 10);
             return file;
         }(),
         Auto,
         "a 2IMG image whose header puts a comment at bytes 143424 to 143433, but the file has "
         "143424 bytes"},
        {"a disk of part of a block", with(0x1C, 1000), Auto,
         "a 2IMG image whose disk is not a whole number of 512-byte blocks (its header gives it "
         "1000 bytes)"},
        {"nibbles of another size", with(0x0C, 2), Auto,
         "NIB nibbles of an Apple disk are 35 tracks of 6656 bytes (232960), but these are "
         "143360"},
        {"a header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 40), Auto,
         "a 2IMG image cut short: its header has 64 bytes, the file 40"},
        {"no signature, with --format 2img", dos, image::Image_Format::Two_Img,
         "expected a 2IMG image, but this file does not begin with \"2IMG\""},
    };
    Temp_Dir dir;
    const std::string path = dir.File("disk.2mg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        test_support::Write_Host_File(path, c.File);
        const Opened_Image opened = image::Open_Image(path, c.Format);
        EXPECT_FALSE(opened.Bytes);
        EXPECT_EQ(opened.Error, path + ": " + c.Says);
    }
}

}  // namespace
