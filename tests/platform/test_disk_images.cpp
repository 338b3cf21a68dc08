#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/disk/disk_images.h"
#include "support/test_run.h"

namespace {

using platform::Image_Format;
using platform::Image_Options;
using platform::Open_Image;
using platform::Side_Order;
using test_support::Temp_Dir;
using test_support::Write_Host_File;

// The bytes of sector (c, h, s) of the test disks: its address, then a pattern of it.
std::vector<uint8_t> Sector_Pattern(int c, int h, int s, int bytes = 512) {
    std::vector<uint8_t> sector(static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i) {
        sector[i] = static_cast<uint8_t>(c * 131 + h * 71 + s * 29 + i * 7 + (i >> 8));
    }
    sector[0] = static_cast<uint8_t>(c);
    sector[1] = static_cast<uint8_t>(h);
    sector[2] = static_cast<uint8_t>(s);
    return sector;
}

std::vector<uint8_t> Raw_Image(Side_Order order = Side_Order::Alternating) {
    std::vector<uint8_t> image;
    auto add_track = [&](int c, int h) {
        for (int s = 1; s <= 8; ++s) {
            const auto sector = Sector_Pattern(c, h, s);
            image.insert(image.end(), sector.begin(), sector.end());
        }
    };
    if (order == Side_Order::Alternating) {
        for (int c = 0; c < 40; ++c) {
            for (int h = 0; h < 2; ++h)
                add_track(c, h);
        }
    } else {
        for (int c = 0; c < 40; ++c)
            add_track(c, 0);
        for (int c = 0; c < 40; ++c)
            add_track(order == Side_Order::Sequential ? c : 39 - c, 1);
    }
    return image;
}

// A small ImageDisk writer: a header text ended by 1Ah, then one record per track (mode,
// cylinder, head, sector count, size code, sector numbering map, then a data record per
// sector: type 1 is the data as it is, type 0 a sector whose data was unavailable, type 5
// data read with a CRC error).
struct Imd_Special {
    int Cylinder, Head, Sector;
    int Type;  // record type, or -1: the sector is missing from its track
};

struct Imd_Layout {
    int Cylinders = 40;
    int Heads = 2;
    int Sectors = 8;
    int Size_Code = 2;  // 128 << code bytes a sector
    std::vector<Imd_Special> Specials;
};

int Record_Type(const Imd_Layout& layout, int c, int h, int s) {
    for (const Imd_Special& special : layout.Specials) {
        if (special.Cylinder == c && special.Head == h && special.Sector == s)
            return special.Type;
    }
    return 1;
}

std::vector<uint8_t> Imd_Image(const Imd_Layout& layout) {
    const std::string header = "IMD 1.18: 01/01/2000 00:00:00\r\ntest disk\r\n\x1A";
    std::vector<uint8_t> image(header.begin(), header.end());
    for (int c = 0; c < layout.Cylinders; ++c) {
        for (int h = 0; h < layout.Heads; ++h) {
            std::vector<int> present;
            for (int s = 1; s <= layout.Sectors; ++s) {
                if (Record_Type(layout, c, h, s) >= 0)
                    present.push_back(s);
            }
            image.insert(image.end(), {5, static_cast<uint8_t>(c), static_cast<uint8_t>(h),
                                       static_cast<uint8_t>(present.size()),
                                       static_cast<uint8_t>(layout.Size_Code)});
            for (int s : present)
                image.push_back(static_cast<uint8_t>(s));
            for (int s : present) {
                const int type = Record_Type(layout, c, h, s);
                image.push_back(static_cast<uint8_t>(type));
                if (type == 0)
                    continue;
                const auto sector = Sector_Pattern(c, h, s, 128 << layout.Size_Code);
                image.insert(image.end(), sector.begin(), sector.end());
            }
        }
    }
    return image;
}

// Reads every sector and checks it against the pattern; the number of sectors that differ.
int Sectors_Differing(platform::Disk_Source& source) {
    int differing = 0;
    uint8_t sector[512];
    for (int c = 0; c < 40; ++c) {
        for (int h = 0; h < 2; ++h) {
            for (int s = 1; s <= 8; ++s) {
                std::memset(sector, 0xEE, sizeof sector);
                const uint8_t status = source.Read_Sector(c, h, s, sector);
                if (status != 0 || std::memcmp(sector, Sector_Pattern(c, h, s).data(), 512) != 0) {
                    ++differing;
                }
            }
        }
    }
    return differing;
}

void Convert(const std::string& raw, const std::string& type, const std::string& out) {
    const std::string command = "dsktrans -itype raw -format ibm320 -otype " + type + " '" + raw +
                                "' '" + out + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(Disk_Images, RawSideOrdersAllGiveTheSameSectors) {
    Temp_Dir dir;
    for (Side_Order order :
         {Side_Order::Alternating, Side_Order::Sequential, Side_Order::Out_And_Back}) {
        const std::string path = dir.File("disk.img");
        Write_Host_File(path, Raw_Image(order));
        auto opened = Open_Image(path, {Image_Format::Automatic, order, true});
        ASSERT_TRUE(opened.Source) << opened.Error;
        EXPECT_EQ(Sectors_Differing(*opened.Source), 0) << static_cast<int>(order);
    }
    // Any other image keeps its own order: a side order asked for it is refused, not
    // silently ignored.
    const std::string imd = dir.File("disk.imd");
    Write_Host_File(imd, Imd_Image({}));
    EXPECT_TRUE(Open_Image(imd, {}).Source);
    const auto opened = Open_Image(imd, {Image_Format::Automatic, Side_Order::Alternating, true});
    EXPECT_FALSE(opened.Source);
    EXPECT_EQ(opened.Error, imd +
                                ": --sides is for raw images; this is an ImageDisk image, which "
                                "keeps its own order");
}

TEST(Disk_Images, EveryLibdskFormatReadsLikeTheRawImage) {
    Temp_Dir dir;
    const std::string raw = dir.File("disk.img");
    Write_Host_File(raw, Raw_Image());
    for (const char* type : {"imd", "tele", "dsk", "edsk", "copyqm", "ldbs", "qrst", "ydsk"}) {
        const std::string converted = dir.File(std::string("disk.") + type);
        Convert(raw, type, converted);
        // Found by its signature, and by the name of its format.
        for (Image_Format format : {Image_Format::Automatic, *platform::Parse_Image_Format(type)}) {
            auto opened = Open_Image(converted, {format, Side_Order::Alternating});
            ASSERT_TRUE(opened.Source) << type << ": " << opened.Error;
            EXPECT_EQ(Sectors_Differing(*opened.Source), 0) << type;
        }
    }
}

TEST(Disk_Images, DamagedImageDiskSectorsGiveTheirStatus) {
    Temp_Dir dir;
    const std::string path = dir.File("bad.imd");
    Imd_Layout layout;
    layout.Specials = {{12, 1, 5, 0}, {20, 0, 1, 5}, {39, 1, 8, -1}};
    Write_Host_File(path, Imd_Image(layout));
    auto opened = Open_Image(path, {});
    ASSERT_TRUE(opened.Source) << opened.Error;
    uint8_t sector[512];
    EXPECT_EQ(opened.Source->Read_Sector(12, 1, 5, sector), platform::BIOS_Status::Sector_Not_Found)
        << "unavailable data";
    EXPECT_EQ(opened.Source->Read_Sector(20, 0, 1, sector), platform::BIOS_Status::Crc_Error);
    EXPECT_EQ(opened.Source->Read_Sector(39, 1, 8, sector),
              platform::BIOS_Status::Address_Mark_Not_Found)
        << "missing from its track";
    EXPECT_EQ(Sectors_Differing(*opened.Source), 3);
}

TEST(Disk_Images, RefusesWhatItCannotReadWithOneClearLine) {
    Temp_Dir dir;
    Write_Host_File(dir.File("short.img"), std::vector<uint8_t>(1000, 0));
    Write_Host_File(dir.File("short.raw"), std::vector<uint8_t>(327679, 0));
    auto damaged = Imd_Image({});
    damaged.resize(damaged.size() / 2);
    Write_Host_File(dir.File("damaged.imd"), damaged);
    Imd_Layout nine;
    nine.Sectors = 9;
    Write_Host_File(dir.File("nine.imd"), Imd_Image(nine));
    Imd_Layout eighty;
    eighty.Cylinders = 80;
    Write_Host_File(dir.File("eighty.imd"), Imd_Image(eighty));
    Imd_Layout single;
    single.Heads = 1;
    Write_Host_File(dir.File("single.imd"), Imd_Image(single));
    Imd_Layout small;
    small.Size_Code = 1;
    Write_Host_File(dir.File("small.imd"), Imd_Image(small));
    Write_Host_File(dir.File("plain.txt"), std::vector<uint8_t>(4000, 'x'));
    ::mkdir(dir.File("folder").c_str(), 0755);

    struct Case {
        std::string File;
        Image_Format Format;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"missing.img", Image_Format::Automatic, {"no such file"}},
        {"folder", Image_Format::Automatic, {"directory"}},
        {"short.img", Image_Format::Automatic, {"327680", "1000"}},
        {"short.raw", Image_Format::Raw, {"327680", "327679"}},
        {"damaged.imd", Image_Format::Automatic, {"ImageDisk", "damaged"}},
        {"nine.imd", Image_Format::Automatic, {"ImageDisk", "sector 9"}},
        {"eighty.imd", Image_Format::Automatic, {"ImageDisk", "cylinder 40", "40 tracks"}},
        {"single.imd", Image_Format::Automatic, {"ImageDisk", "side 1"}},
        {"small.imd", Image_Format::Automatic, {"ImageDisk", "256 bytes"}},
        {"plain.txt", Image_Format::Imd, {"ImageDisk", "not one"}},
        {"plain.txt", Image_Format::Floppy, {"floppy"}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.File);
        const auto opened = Open_Image(path, {c.Format, Side_Order::Alternating});
        EXPECT_FALSE(opened.Source) << c.File;
        EXPECT_EQ(opened.Error.find('\n'), std::string::npos) << opened.Error;
        EXPECT_EQ(opened.Error.rfind(path + ": ", 0), 0u) << opened.Error;
        for (const std::string& text : c.Says) {
            EXPECT_NE(opened.Error.find(text), std::string::npos)
                << c.File << ": \"" << opened.Error << "\" lacks \"" << text << "\"";
        }
    }
}

TEST(Disk_Images, RawSizedFileWithALooseTelediskSignatureIsRaw) {
    Temp_Dir dir;
    auto raw = Raw_Image();
    raw[0] = 'T';
    raw[1] = 'D';
    raw[2] = 0;  // the header CRC that follows does not match
    const std::string path = dir.File("td.img");
    Write_Host_File(path, raw);
    auto opened = Open_Image(path, {});
    ASSERT_TRUE(opened.Source) << opened.Error;
    uint8_t sector[512];
    ASSERT_EQ(opened.Source->Read_Sector(0, 0, 1, sector), 0);
    EXPECT_EQ(std::memcmp(sector, raw.data(), 512), 0);
}

TEST(Disk_Images, SourceImageIsNeverModified) {
    Temp_Dir dir;
    const std::string raw = dir.File("disk.img");
    Write_Host_File(raw, Raw_Image());
    // LDBS is the format whose driver writes to its file when it is closed.
    const std::string ldbs = dir.File("disk.ldbs");
    Convert(raw, "ldbs", ldbs);
    const std::string imd = dir.File("disk.imd");
    Convert(raw, "imd", imd);
    for (const std::string& path : {raw, ldbs, imd}) {
        // An old timestamp, so that any write shows.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        const auto before = test_support::Read_Host_File(path);
        {
            auto opened = Open_Image(path, {});
            ASSERT_TRUE(opened.Source) << opened.Error;
            EXPECT_EQ(Sectors_Differing(*opened.Source), 0);
        }
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, 1000000000) << path;
        EXPECT_EQ(info.st_mtim.tv_nsec, 0) << path;
        EXPECT_EQ(test_support::Read_Host_File(path), before) << path;
    }
}

TEST(Disk_Images, ParsesFormatAndSideOrderNames) {
    const std::pair<const char*, Image_Format> formats[] = {
        {"auto", Image_Format::Automatic}, {"raw", Image_Format::Raw},
        {"imd", Image_Format::Imd},        {"tele", Image_Format::Teledisk},
        {"dsk", Image_Format::Dsk},        {"edsk", Image_Format::Edsk},
        {"copyqm", Image_Format::Copyqm},  {"ldbs", Image_Format::Ldbs},
        {"qrst", Image_Format::Qrst},      {"ydsk", Image_Format::Ydsk},
        {"floppy", Image_Format::Floppy},
    };
    for (const auto& [name, format] : formats)
        EXPECT_EQ(platform::Parse_Image_Format(name), format);
    EXPECT_EQ(platform::Parse_Image_Format("IMD"), std::nullopt);
    EXPECT_EQ(platform::Parse_Image_Format("fork"), std::nullopt);
    EXPECT_EQ(platform::Parse_Side_Order("alternating"), Side_Order::Alternating);
    EXPECT_EQ(platform::Parse_Side_Order("sequential"), Side_Order::Sequential);
    EXPECT_EQ(platform::Parse_Side_Order("out-and-back"), Side_Order::Out_And_Back);
    EXPECT_EQ(platform::Parse_Side_Order("outback"), std::nullopt);
}

}  // namespace
