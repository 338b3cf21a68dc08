// Images in compressed files and archives, as users are given them: the image inside is
// opened as the file itself would be, under the name messages use, and every refusal is one
// line that names the file; memory stays bounded by the largest image whatever the file
// expands to.
#include "image/containers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "packers/archive_writer.h"
#include "platform/doubles/faulty_image_reads.h"
#include "platform/doubles/memory_archives.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using image::Block_Order;
using image::Image_Options;
using image::Opened_Image;
using packers::Packed;
using packers::Packing;
using test_support::Temp_Dir;

// All the bytes a raw reader holds.
std::vector<uint8_t> Bytes_Of(const Opened_Image& image) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(image.Bytes->Size()));
    image.Bytes->Read(0, static_cast<int>(bytes.size()), bytes.data());
    return bytes;
}

Opened_Image Open(const std::string& path, std::optional<std::string> member = std::nullopt,
                  const image::Image_Host& host = {}) {
    Image_Options options;
    options.Member = std::move(member);
    return image::Open_Image(path, options, host);
}

std::vector<uint8_t> Text_Of(std::size_t bytes) {
    std::vector<uint8_t> text;
    while (text.size() < bytes) {
        for (char c : std::string("This disk holds the lab's files.\r\n"))
            text.push_back(static_cast<uint8_t>(c));
    }
    text.resize(bytes);
    return text;
}

TEST(Containers, Every_Packing_Of_Every_Order_Reads_As_The_Image_Itself) {
    // Usual: the order tried first, which for an Apple disk in ProDOS order only its name
    // tells.
    struct Order_Case {
        builder::Block_Order Built;
        int Blocks;
        const char* Name;
        Block_Order Usual;
    };
    const Order_Case orders[] = {
        {builder::Block_Order::Alternating, 640, "DEMO.IMG", Block_Order::Alternating},
        {builder::Block_Order::Sequential, 640, "DEMO.IMG", Block_Order::Alternating},
        {builder::Block_Order::Logical, 1000, "DEMO.VOL", Block_Order::Logical},
        {builder::Block_Order::Logical, 280, "DEMO.PO", Block_Order::Logical},
        {builder::Block_Order::Dos_33, 280, "DEMO.DO", Block_Order::Dos_33},
    };
    const Packing packings[] = {Packing::Gzip, Packing::Xz, Packing::Bzip2, Packing::Zip,
                                Packing::Tar_Gz};
    const char* const endings[] = {".gz", ".xz", ".bz2", ".zip", ".tar.gz"};
    Temp_Dir dir;
    for (const Order_Case& o : orders) {
        const std::vector<uint8_t> raw = builder::Demo_Volume(o.Blocks).Raw_Image(o.Built);
        const std::string plain = dir.File(o.Name);
        test_support::Write_Host_File(plain, raw);
        const Opened_Image expected = Open(plain);
        ASSERT_TRUE(expected.Bytes) << expected.Error;
        for (std::size_t p = 0; p < std::size(packings); ++p) {
            const bool archive = packings[p] == Packing::Zip || packings[p] == Packing::Tar_Gz;
            const std::string path = plain + endings[p];
            SCOPED_TRACE(path);
            test_support::Write_Host_File(path, Packed(packings[p], {{o.Name, raw}}));
            const Opened_Image opened = Open(path);
            ASSERT_TRUE(opened.Bytes) << opened.Error;
            EXPECT_EQ(Bytes_Of(opened), raw);
            // The name inside says what the name of the file would: the usual order.
            EXPECT_EQ(image::Readings_To_Try(opened, std::nullopt),
                      image::Readings_To_Try(expected, std::nullopt));
            EXPECT_EQ(image::Readings_To_Try(opened, std::nullopt).front().Order, o.Usual);
            EXPECT_EQ(opened.Path, archive ? path + ":" + o.Name : path);
            EXPECT_EQ(opened.Member, archive ? o.Name : "");
        }
    }
}

TEST(Containers, An_Archive_Reads_Its_One_Image_Beside_Other_Files) {
    Temp_Dir dir;
    const std::vector<uint8_t> raw = builder::Demo_Volume().Raw_Image();
    const std::string path = dir.File("disk.zip");
    // A README of whole blocks, which only its text tells from a raw image.
    test_support::Write_Host_File(path, Packed(Packing::Zip, {{"README.TXT", Text_Of(8 * 512)},
                                                              {"disks/DEMO.IMG", raw},
                                                              {"LISTING.TXT", Text_Of(100)}}));
    const Opened_Image opened = Open(path);
    ASSERT_TRUE(opened.Bytes) << opened.Error;
    EXPECT_EQ(opened.Path, path + ":disks/DEMO.IMG");
    EXPECT_EQ(opened.Container, "a zip archive");
    EXPECT_EQ(Bytes_Of(opened), raw);
}

TEST(Containers, Several_Images_Are_Refused_By_Name_Unless_One_Is_Named) {
    Temp_Dir dir;
    const std::vector<uint8_t> raw = builder::Demo_Volume().Raw_Image();
    const std::vector<uint8_t> imd = test_support::Imd_Image(raw, {});
    const std::string path = dir.File("disks.zip");
    test_support::Write_Host_File(
        path, Packed(Packing::Zip, {{"A.DSK", raw}, {"README", Text_Of(100)}, {"B.IMD", imd}}));

    EXPECT_EQ(Open(path).Error,
              path + ": holds 2 disk images, A.DSK and B.IMD; --member NAME reads one of them");
    EXPECT_EQ(Open(path, "C.DSK").Error,
              path + ": holds no file C.DSK (its disk images: A.DSK and B.IMD)");

    const Opened_Image a = Open(path, "A.DSK");
    ASSERT_TRUE(a.Bytes) << a.Error;
    EXPECT_EQ(Bytes_Of(a), raw);
    // An image that records sectors keeps the bytes it was expanded from, for get-all's mark.
    const Opened_Image b = Open(path, "B.IMD");
    ASSERT_TRUE(b.Sectors) << b.Error;
    EXPECT_EQ(b.Recorded_Format, image::Image_Format::Imd);
    EXPECT_EQ(b.Path, path + ":B.IMD");
    EXPECT_EQ(b.Expanded, imd);
    // A file named that is no image is found to be none, as a file of its own would be.
    EXPECT_EQ(Open(path, "README").Error,
              path +
                  ":README: not an image format this program knows (no known signature), "
                  "and a raw image is a whole number of 512-byte blocks (a PC floppy's "
                  "327680 bytes), this file has 100");
}

TEST(Containers, Each_Refusal_Is_One_Line_That_Names_The_File) {
    Temp_Dir dir;
    const std::vector<uint8_t> raw = builder::Demo_Volume().Raw_Image();
    const std::vector<uint8_t> gz = Packed(Packing::Gzip, {{"", raw}});
    const std::vector<uint8_t> zip = Packed(Packing::Zip, {{"DEMO.IMG", raw}});
    // The member's size, wherever the archive says it, a block less than it expands to.
    std::vector<uint8_t> lying = zip;
    for (std::size_t at = 0; at + 4 <= lying.size(); ++at) {
        if (lying[at] == 0x00 && lying[at + 1] == 0x00 && lying[at + 2] == 0x05 &&
            lying[at + 3] == 0x00) {
            lying[at + 1] = 0xFE;
            lying[at + 2] = 0x04;
        }
    }
    // The end of its central directory damaged: read as a stream, from member to member, each
    // would be stepped past by expanding it to its end, however far that is.
    std::vector<uint8_t> endless =
        Packed(Packing::Zip, {{"README", Text_Of(5000)}, {"DEMO.IMG", raw}});
    const uint8_t end[] = {'P', 'K', 5, 6};
    std::search(endless.begin(), endless.end(), end, end + 4)[3] = 7;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::optional<std::string> Member;
        std::string Says;  // after "PATH"
    };
    const Case cases[] = {
        {"cut.gz",
         std::vector<uint8_t>(gz.begin(), gz.begin() + 2000),
         {},
         ": expected a gzip file, but this one is damaged or cut short (libarchive says: "
         "truncated gzip input)"},
        {"cut.zip",
         std::vector<uint8_t>(zip.begin(), zip.begin() + 3000),
         {},
         ": expected a zip archive, but this one is damaged or cut short (libarchive says: "},
        // libarchive's words for it end in a line end.
        {"lying.zip",
         lying,
         {},
         ":DEMO.IMG: expected a zip archive, but this one is damaged or cut short (libarchive "
         "says: ZIP uncompressed data is wrong size (read 327680, expected 327168))"},
        {"nested.zip",
         Packed(Packing::Zip, {{"DEMO.IMG.GZ", gz}, {"README", Text_Of(100)}}),
         {},
         ": holds no disk image (other files: README; archives, which psconv does not open "
         "inside another: DEMO.IMG.GZ)"},
        {"inner.zip",
         Packed(Packing::Zip, {{"DEMO.ZIP", zip}}),
         {},
         ":DEMO.ZIP: is itself a zip archive, and psconv opens no archive inside another: "
         "unpack it first"},
        {"empty.zip", Packed(Packing::Zip, {}), {}, ": holds no disk image (no files at all)"},
        {"endless.zip",
         endless,
         {},
         ": expected a zip archive, but this one is damaged or cut short (libarchive says: "},
        {"named.gz", gz, "DEMO.IMG",
         ": --member names a file in an archive, but a gzip file holds one image, not files"},
        {"plain.img", raw, "DEMO.IMG",
         ": --member names a file in an archive (zip, tar and the like), and this is none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File(c.Name);
        test_support::Write_Host_File(path, c.Bytes);
        const Opened_Image opened = Open(path, c.Member);
        EXPECT_FALSE(opened.Bytes || opened.Sectors);
        EXPECT_TRUE(opened.Error.starts_with(path + c.Says)) << opened.Error;
        EXPECT_EQ(opened.Error.find('\n'), std::string::npos);
    }
}

TEST(Containers, What_Expands_Past_The_Largest_Image_Is_Refused_Before_It_Is_Held) {
    Temp_Dir dir;
    const uint64_t limit = image::Largest_Image_Bytes();
    const std::string path = dir.File("bomb.gz");
    test_support::Write_Host_File(path, packers::Gzip_Of_Zeros(limit + (1 << 20)));
    const std::string says = ": expands to more than " + std::to_string(limit) +
                             " bytes, more than a disk image of any format psconv reads "
                             "holds; not read further";
    EXPECT_EQ(Open(path).Error, path + says);

    // However much a member would give, no more than the limit is taken from it, and an
    // archive's size that says it is too large is believed without a read.
    platform::Memory_Archives archives;
    archives.Members = {{.Name = "ZEROS", .Zeros_After = uint64_t{1} << 40}};
    const image::Image_Host host{.Archives = archives};
    EXPECT_EQ(Open(path, std::nullopt, host).Error, path + says);
    EXPECT_LE(archives.Bytes_Given(), limit + 1);

    const std::string zip = dir.File("bomb.zip");
    test_support::Write_Host_File(zip, Packed(Packing::Zip, {}));
    archives.Members = {{.Name = "ZEROS", .Zeros_After = uint64_t{1} << 40},
                        {.Name = "README", .Bytes = Text_Of(100)}};
    const uint64_t given = archives.Bytes_Given();
    EXPECT_EQ(Open(zip, "ZEROS", host).Error, zip + ":ZEROS" + says);
    EXPECT_EQ(archives.Bytes_Given(), given + 100);
}

// libarchive steps past a member whose size the archive does not say only by expanding it
// to its end: such members cost the bound in all, wherever they lie.
TEST(Containers, Members_Of_Unstated_Size_Expand_No_More_Than_The_Bound) {
    Temp_Dir dir;
    const std::string zip = dir.File("streamed.zip");
    test_support::Write_Host_File(zip, Packed(Packing::Zip, {}));
    constexpr uint64_t Limit = 1 << 20;
    const std::string says = ": expands to more than " + std::to_string(Limit) +
                             " bytes, more than a disk image of any format psconv reads "
                             "holds; not read further";
    const platform::Memory_Member image{.Name = "DEMO.IMG",
                                        .Bytes = builder::Demo_Volume().Raw_Image()};
    struct Case {
        const char* Name;
        std::vector<platform::Memory_Member> Members;
        std::string Says;
    };
    const std::vector<Case> cases = {
        {"a bomb before the image",
         {{.Name = "ZEROS", .Size_Known = false, .Zeros_After = uint64_t{1} << 40}, image},
         ":ZEROS" + says},
        {"two texts that pass the bound together",
         {{.Name = "A.TXT", .Bytes = Text_Of(600000), .Size_Known = false},
          {.Name = "B.TXT", .Bytes = Text_Of(600000), .Size_Known = false},
          image},
         says},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        platform::Memory_Archives archives;
        archives.Members = c.Members;
        const Opened_Image opened =
            Open(zip, std::nullopt, {.Archives = archives, .Expand_Limit = Limit});
        EXPECT_EQ(opened.Error, zip + c.Says);
        EXPECT_LE(archives.Bytes_Given(), 2 * (Limit + 1));
    }
}

// A container's signature is a few bytes, which a raw image's first sector may begin with.
TEST(Containers, A_Raw_Image_That_Begins_As_A_Container_Does_Is_Read_As_Raw) {
    Temp_Dir dir;
    std::vector<uint8_t> raw = builder::Demo_Volume().Raw_Image();
    const std::string path = dir.File("demo.img");
    for (const image::Container_Row& row : image::Container_Rows()) {
        SCOPED_TRACE(std::string(row.Called));
        std::copy(row.Signatures[0].Bytes.begin(), row.Signatures[0].Bytes.end(),
                  raw.begin() + static_cast<std::ptrdiff_t>(row.Signatures[0].Offset));
        test_support::Write_Host_File(path, raw);
        const Opened_Image opened = Open(path);
        ASSERT_TRUE(opened.Bytes) << opened.Error;
        EXPECT_EQ(Bytes_Of(opened), raw);
    }
}

TEST(Containers, A_Failing_Host_Or_Library_Is_Told_In_Its_Own_Words) {
    Temp_Dir dir;
    // Free blocks of noise, so that the gzip file is long enough to fail past its start.
    std::vector<uint8_t> raw = builder::Demo_Volume().Raw_Image();
    uint32_t noise = 1;
    for (std::size_t i = 320 * 512; i < raw.size(); ++i) {
        noise = noise * 1103515245 + 12345;
        raw[i] = static_cast<uint8_t>(noise >> 24);
    }
    const std::string path = dir.File("demo.img.gz");
    test_support::Write_Host_File(path, Packed(Packing::Gzip, {{"", raw}}));

    platform::Faulty_Image_Reads reads;
    reads.Fail(100000, 512);
    EXPECT_EQ(Open(path, std::nullopt, {.Reads = reads}).Error,
              path + ": cannot be read (Input/output error)");

    platform::Memory_Archives archives;
    archives.Fail_Open("libarchive.so.13: cannot open shared object file");
    EXPECT_EQ(Open(path, std::nullopt, {.Archives = archives}).Error,
              path +
                  ": a gzip file, which psconv reads through libarchive, and libarchive "
                  "cannot be loaded (libarchive.so.13: cannot open shared object file)");

    const std::string zip = dir.File("demo.zip");
    test_support::Write_Host_File(zip, Packed(Packing::Zip, {{"DEMO.IMG", raw}}));
    platform::Memory_Archives failing;
    failing.Members = {{.Name = "DEMO.IMG", .Bytes = raw, .Fail_After = 100000}};
    EXPECT_EQ(Open(zip, std::nullopt, {.Archives = failing}).Error,
              zip +
                  ":DEMO.IMG: expected a zip archive, but this one is damaged or cut short "
                  "(libarchive says: truncated input)");
}

}  // namespace
