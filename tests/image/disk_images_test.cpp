#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "image/volume_drive.h"
#include "support/test_run.h"

// Whether the address sanitizer's allocator is in use, as GCC and clang each say it.
#if defined(__SANITIZE_ADDRESS__)
#define PSCONV_TEST_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PSCONV_TEST_ASAN
#endif
#endif
#ifdef PSCONV_TEST_ASAN
// The sanitizers' runtime has it; GCC installs no header of it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using image::Block_Order;
using image::Image_Format;
using image::Open_Image;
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

// A raw image of the test disk with its sides in the order: alternating, sequential, or
// out and back (which is the logical order of the p-System's blocks).
std::vector<uint8_t> Raw_Image(Block_Order order = Block_Order::Alternating) {
    std::vector<uint8_t> image;
    auto add_track = [&](int c, int h) {
        for (int s = 1; s <= 8; ++s) {
            const auto sector = Sector_Pattern(c, h, s);
            image.insert(image.end(), sector.begin(), sector.end());
        }
    };
    if (order == Block_Order::Alternating) {
        for (int c = 0; c < 40; ++c) {
            for (int h = 0; h < 2; ++h)
                add_track(c, h);
        }
    } else {
        for (int c = 0; c < 40; ++c)
            add_track(c, 0);
        for (int c = 0; c < 40; ++c)
            add_track(order == Block_Order::Sequential ? c : 39 - c, 1);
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

// The floppy a raw image presents when its bytes are read in an order.
struct Raw_Floppy {
    Raw_Floppy(image::Opened_Image& image, Block_Order order)
        : Blocks(image::Open_Reading(image, {false, order})),
          Drive(*Blocks, image::Floppy_Blocks) {}
    std::unique_ptr<image::Block_Source> Blocks;
    image::Volume_Drive Drive;
};

// Reads every sector and checks it against the pattern; the number of sectors that differ.
int Sectors_Differing(auto& source) {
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
    for (Block_Order order :
         {Block_Order::Alternating, Block_Order::Sequential, Block_Order::Logical}) {
        const std::string path = dir.File("disk.img");
        Write_Host_File(path, Raw_Image(order));
        auto opened = Open_Image(path, Image_Format::Automatic);
        ASSERT_TRUE(opened.Bytes) << opened.Error;
        EXPECT_FALSE(opened.Sectors);
        Raw_Floppy floppy(opened, order);
        EXPECT_EQ(Sectors_Differing(floppy.Drive), 0) << image::Order_Name(order);
    }
}

// An ApriDisk image as its description has it (/usr/share/doc/libdsk4/apridisk.html): a
// 128-byte header, then a record per sector (item type, compression, header size, data
// size, head, sector, cylinder) and its data. dsktrans crashes writing one of this disk.
std::vector<uint8_t> Apridisk_Image(const std::vector<uint8_t>& raw) {
    const char signature[] = "ACT Apricot disk image\x1a\x04";
    std::vector<uint8_t> image(128, 0);
    std::copy(signature, signature + sizeof signature - 1, image.begin());
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            image.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    for (int c = 0; c < 40; ++c) {
        for (int h = 0; h < 2; ++h) {
            for (int s = 1; s <= 8; ++s) {
                put(0xE31D0001, 4);  // a sector
                put(0x9E90, 2);      // not compressed
                put(16, 2);
                put(512, 4);
                put(static_cast<uint32_t>(h), 1);
                put(static_cast<uint32_t>(s), 1);
                put(static_cast<uint32_t>(c), 2);
                const auto at = raw.begin() + ((c * 2 + h) * 8 + s - 1) * 512;
                image.insert(image.end(), at, at + 512);
            }
        }
    }
    return image;
}

TEST(Disk_Images, EveryLibdskFormatReadsLikeTheRawImage) {
    Temp_Dir dir;
    const std::string raw = dir.File("disk.img");
    Write_Host_File(raw, Raw_Image());
    Write_Host_File(dir.File("disk.apridisk"), Apridisk_Image(Raw_Image()));
    for (const char* type : {"imd", "tele", "dsk", "edsk", "copyqm", "ldbs", "qrst", "ydsk", "jv3",
                             "nanowasp", "apridisk"}) {
        const std::string converted = dir.File(std::string("disk.") + type);
        if (std::string(type) != "apridisk")
            Convert(raw, type, converted);
        // Found by its signature, and by the name of its format.
        for (Image_Format format : {Image_Format::Automatic, *image::Parse_Image_Format(type)}) {
            auto opened = Open_Image(converted, format);
            ASSERT_TRUE(opened.Sectors) << type << ": " << opened.Error;
            EXPECT_EQ(Sectors_Differing(*opened.Sectors), 0) << type;
        }
    }
}

TEST(Disk_Images, DamagedImageDiskSectorsGiveTheirStatus) {
    Temp_Dir dir;
    const std::string path = dir.File("bad.imd");
    Imd_Layout layout;
    layout.Specials = {{12, 1, 5, 0}, {20, 0, 1, 5}, {39, 1, 8, -1}};
    Write_Host_File(path, Imd_Image(layout));
    auto opened = Open_Image(path, Image_Format::Automatic);
    ASSERT_TRUE(opened.Sectors) << opened.Error;
    uint8_t sector[512];
    EXPECT_EQ(opened.Sectors->Read_Sector(12, 1, 5, sector),
              platform::BIOS_Status::Sector_Not_Found)
        << "unavailable data";
    EXPECT_EQ(opened.Sectors->Read_Sector(20, 0, 1, sector), platform::BIOS_Status::Crc_Error);
    EXPECT_EQ(opened.Sectors->Read_Sector(39, 1, 8, sector),
              platform::BIOS_Status::Address_Mark_Not_Found)
        << "missing from its track";
    EXPECT_EQ(Sectors_Differing(*opened.Sectors), 3);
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
    Write_Host_File(dir.File("plain.txt"), std::vector<uint8_t>(4001, 'x'));
    ::mkdir(dir.File("folder").c_str(), 0755);
    // Containers that libdsk writes for this disk but cannot give back.
    Write_Host_File(dir.File("disk.img"), Raw_Image());
    for (const char* type : {"sap", "cfi", "myz80", "simh"})
        Convert(dir.File("disk.img"), type, dir.File(std::string("disk.") + type));

    struct Case {
        std::string File;
        Image_Format Format;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"missing.img", Image_Format::Automatic, {"no such file"}},
        {"folder", Image_Format::Automatic, {"directory"}},
        {"short.img", Image_Format::Automatic, {"327680", "1000", "whole number of 512-byte"}},
        {"short.raw", Image_Format::Raw, {"327680", "327679", "whole number of 512-byte"}},
        {"disk.sap", Image_Format::Automatic, {"but this SAP image", "sectors of 256 bytes"}},
        {"disk.cfi", Image_Format::Automatic, {"CFI", "cannot read back"}},
        {"disk.cfi", Image_Format::Cfi, {"CFI", "cannot read back"}},
        {"disk.myz80", Image_Format::Automatic, {"MYZ80", "cannot hold this floppy"}},
        {"disk.simh", Image_Format::Automatic, {"SIMH", "137 bytes"}},
        {"disk.img", Image_Format::Simh, {"SIMH", "137 bytes"}},
        {"damaged.imd", Image_Format::Automatic, {"ImageDisk", "damaged"}},
        {"nine.imd", Image_Format::Automatic, {"ImageDisk", "sector 9"}},
        {"eighty.imd", Image_Format::Automatic, {"ImageDisk", "cylinder 40", "40 tracks"}},
        {"single.imd", Image_Format::Automatic, {"but this ImageDisk image has nothing on side 1"}},
        {"small.imd", Image_Format::Automatic, {"ImageDisk", "256 bytes"}},
        {"plain.txt", Image_Format::Imd, {"ImageDisk", "not one"}},
        {"plain.txt", Image_Format::Floppy, {"floppy"}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.File);
        const auto opened = Open_Image(path, c.Format);
        EXPECT_FALSE(opened.Bytes || opened.Sectors) << c.File;
        EXPECT_EQ(opened.Error.find('\n'), std::string::npos) << opened.Error;
        EXPECT_EQ(opened.Error.rfind(path + ": ", 0), 0u) << opened.Error;
        for (const std::string& text : c.Says) {
            EXPECT_NE(opened.Error.find(text), std::string::npos)
                << c.File << ": \"" << opened.Error << "\" lacks \"" << text << "\"";
        }
    }
}

// How many descriptors the process has open.
int Open_Descriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// The bytes the process has allocated: the sanitizer's count where its allocator is in use
// (glibc's figures are then empty), glibc's otherwise.
std::size_t Allocated_Bytes() {
#ifdef PSCONV_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A damaged image that libdsk rejects is refused in one line of psconv's, which holds what
// libdsk wrote about it and says what a system error was; nothing reaches standard error
// on its own, and no descriptor is left open nor memory kept (libdsk's lost stream of an
// ImageDisk file is closed), however many such images are opened.
TEST(Disk_Images, A_Damaged_Image_Is_Refused_In_One_Line_And_Leaves_Nothing_Behind) {
    Temp_Dir dir;
    Imd_Layout odd;
    odd.Specials = {{3, 0, 2, 9}};
    Write_Host_File(dir.File("odd.imd"), Imd_Image(odd));
    // Cut in the middle of the data of track 5's first sector.
    std::vector<uint8_t> cut = Imd_Image(Imd_Layout{});
    const std::size_t header = static_cast<std::size_t>(
        std::find(cut.begin(), cut.end(), uint8_t{0x1A}) - cut.begin() + 1);
    cut.resize(header + 5 * (5 + 8 + 8 * 513) + 5 + 8 + 1 + 100);
    Write_Host_File(dir.File("cut.imd"), cut);
    std::vector<uint8_t> endless = Imd_Image(Imd_Layout{});
    endless.resize(header - 1);
    Write_Host_File(dir.File("endless.imd"), endless);
    Write_Host_File(dir.File("disk.img"), Raw_Image());
    Convert(dir.File("disk.img"), "edsk", dir.File("lost.edsk"));
    std::vector<uint8_t> lost = test_support::Read_Host_File(dir.File("lost.edsk"));
    const std::string track = "Track-Info";
    const auto second =
        std::search(std::search(lost.begin(), lost.end(), track.begin(), track.end()) + 1,
                    lost.end(), track.begin(), track.end());
    ASSERT_NE(second, lost.end());
    *second = 'X';
    Write_Host_File(dir.File("lost.edsk"), lost);

    // A CopyQM copy cut short, and one with a byte of its sectors changed (its CRC wrong):
    // libdsk's reader crashes on both.
    Convert(dir.File("disk.img"), "copyqm", dir.File("whole.cqm"));
    std::vector<uint8_t> copyqm = test_support::Read_Host_File(dir.File("whole.cqm"));
    ASSERT_GT(copyqm.size(), 1000u);
    Write_Host_File(dir.File("cut.cqm"),
                    std::vector<uint8_t>(copyqm.begin(), copyqm.begin() + 1000));
    std::vector<uint8_t> changed = copyqm;
    changed[changed.size() - 20] ^= 0x55;
    Write_Host_File(dir.File("changed.cqm"), changed);

    struct Case {
        const char* File;
        std::string Says;
    };
    const Case cases[] = {
        {"cut.cqm", "damaged (its data ends early: "},
        {"changed.cqm", "damaged (its sectors' CRC is not the one its header holds"},
        {"odd.imd",
         "(libdsk error -5: Disc rejected by driver.; libdsk says: Unsupported IMD "
         "status 0x09)"},
        {"cut.imd",
         "(libdsk error -6: a read of the image failed with no error from the system, "
         "as one does where the image ends early)"},
        {"endless.imd", "damaged (its header has no end: no 1Ah byte)"},
        {"lost.edsk",
         "(libdsk error -5: Disc rejected by driver.; libdsk says: Track-Info block "
         "1 not found)"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.File);
        const int before = Open_Descriptors();
        std::fflush(stderr);
        const int saved = ::dup(2);
        const std::string caught = dir.File("stderr.txt");
        const int into = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(::dup2(into, 2), 0);
        std::string error;
        std::size_t allocated = 0;
        for (int i = 0; i < 25; ++i) {
            error = Open_Image(path, Image_Format::Automatic).Error;
            if (i == 0)
                allocated = Allocated_Bytes();  // libdsk's settings are read at the first
        }
        const std::size_t kept = Allocated_Bytes() - allocated;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(into);
        EXPECT_EQ(Open_Descriptors(), before) << c.File;
        // A lost stream keeps 472 bytes and its 4 KB buffer an open; glibc's caches of freed
        // chunks hold a few KB whatever the count.
        EXPECT_LT(kept, 16384u) << c.File << " keeps memory";
        EXPECT_TRUE(test_support::Read_Host_File(caught).empty()) << c.File;
        EXPECT_EQ(error.rfind(path + ": expected ", 0), 0u) << error;
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// A raw image of any whole number of blocks opens; the drive over it presents the volume's
// blocks and nothing past them: blocks the volume lacks (past its size, or missing from a
// file cut short) are not there, never another block's bytes.
TEST(Disk_Images, A_Volume_Drive_Presents_The_Volume_And_Nothing_Else) {
    struct Case {
        int File_Blocks, Volume_Blocks;
    };
    for (const Case c : {Case{280, 280}, Case{200, 280}, Case{1600, 1600}, Case{700, 1600}}) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(c.File_Blocks) * 512);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i / 512 * 7 + i);
        auto image = image::Raw_Image_Of(bytes, "v.vol");
        auto blocks = image::Open_Reading(image, {false, Block_Order::Logical});
        image::Volume_Drive drive(*blocks, c.Volume_Blocks);
        const platform::Drive_Geometry g = drive.Geometry();
        EXPECT_EQ(g == platform::Floppy_Geometry, c.Volume_Blocks <= 640);
        uint8_t sector[512];
        for (int32_t b = 0; b < g.Blocks(); ++b) {
            const image::Drive_Address a = image::Place_On_Drive(g, b);
            std::memset(sector, 0xEE, sizeof sector);
            const uint8_t status = drive.Read_Sector(a.Track, a.Head, a.Sector, sector);
            if (b < c.File_Blocks && b < c.Volume_Blocks) {
                ASSERT_EQ(status, 0) << b;
                ASSERT_EQ(std::memcmp(sector, bytes.data() + b * 512, 512), 0) << b;
            } else {
                ASSERT_EQ(status, platform::BIOS_Status::Sector_Not_Found) << b;
                ASSERT_EQ(sector[0], 0) << "the buffer is cleared";
            }
        }
    }
}

// A raw file is read as it is asked for: what it lost after it was opened is not there.
TEST(Disk_Images, A_Raw_File_That_Shrinks_Lacks_What_It_Lost) {
    Temp_Dir dir;
    const std::string path = dir.File("disk.img");
    Write_Host_File(path, Raw_Image());
    auto opened = Open_Image(path, Image_Format::Automatic);
    ASSERT_TRUE(opened.Bytes) << opened.Error;
    uint8_t block[512];
    ASSERT_EQ(opened.Bytes->Read(0, 512, block), 0);
    ASSERT_EQ(::truncate(path.c_str(), 100000), 0);
    EXPECT_EQ(opened.Bytes->Read(99840, 512, block), platform::BIOS_Status::Sector_Not_Found);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(opened.Bytes->Read(327680 - 512, 512, block),
              platform::BIOS_Status::Sector_Not_Found);
    EXPECT_EQ(opened.Bytes->Read(512, 512, block), 0) << "what was read before stays";
    EXPECT_EQ(std::memcmp(block, Raw_Image().data() + 512, 512), 0);
    // Held bytes without a copy end where the file now does.
    const uint8_t* held = nullptr;
    EXPECT_EQ(opened.Bytes->Span(99840, 512, held), 160);
    EXPECT_EQ(std::memcmp(held, Raw_Image().data() + 99840, 160), 0);
    EXPECT_EQ(opened.Bytes->Span(100000, 512, held), 0);
    EXPECT_EQ(opened.Bytes->Span(327680, 1, held), 0);
}

// The held bytes, span after span, are the file's: those read before (in the middle) and
// those read on the way.
TEST(Disk_Images, A_Raw_File_Is_Held_As_It_Reads) {
    Temp_Dir dir;
    const std::string path = dir.File("disk.img");
    const std::vector<uint8_t> image = Raw_Image();
    Write_Host_File(path, image);
    auto opened = Open_Image(path, Image_Format::Automatic);
    ASSERT_TRUE(opened.Bytes) << opened.Error;
    uint8_t block[512];
    ASSERT_EQ(opened.Bytes->Read(200000, 512, block), 0);
    std::vector<uint8_t> held;
    for (int64_t at = 0; at < 327680;) {
        const uint8_t* bytes = nullptr;
        const int got = opened.Bytes->Span(at, 327680, bytes);
        ASSERT_GT(got, 0) << at;
        held.insert(held.end(), bytes, bytes + got);
        at += got;
    }
    EXPECT_EQ(held, image);
}

TEST(Disk_Images, RawSizedFileWithALooseTelediskSignatureIsRaw) {
    Temp_Dir dir;
    auto raw = Raw_Image();
    raw[0] = 'T';
    raw[1] = 'D';
    raw[2] = 0;  // the header CRC that follows does not match
    const std::string path = dir.File("td.img");
    Write_Host_File(path, raw);
    auto opened = Open_Image(path, Image_Format::Automatic);
    ASSERT_TRUE(opened.Bytes) << opened.Error;
    uint8_t sector[512];
    ASSERT_EQ(opened.Bytes->Read(0, 512, sector), 0);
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
            auto opened = Open_Image(path, Image_Format::Automatic);
            ASSERT_TRUE(opened.Bytes || opened.Sectors) << opened.Error;
            if (opened.Sectors) {
                EXPECT_EQ(Sectors_Differing(*opened.Sectors), 0);
            } else {
                Raw_Floppy floppy(opened, Block_Order::Alternating);
                EXPECT_EQ(Sectors_Differing(floppy.Drive), 0);
            }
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
        {"floppy", Image_Format::Floppy},  {"apridisk", Image_Format::Apridisk},
        {"jv3", Image_Format::Jv3},        {"nanowasp", Image_Format::Nanowasp},
    };
    for (const auto& [name, format] : formats)
        EXPECT_EQ(image::Parse_Image_Format(name), format);
    EXPECT_EQ(image::Parse_Image_Format("IMD"), std::nullopt);
    EXPECT_EQ(image::Parse_Image_Format("fork"), std::nullopt);
    const std::pair<const char*, Block_Order> orders[] = {
        {"alternating", Block_Order::Alternating}, {"sequential", Block_Order::Sequential},
        {"logical", Block_Order::Logical},         {"out-and-back", Block_Order::Logical},
        {"prodos", Block_Order::Logical},          {"dos33", Block_Order::Dos_33},
    };
    for (const auto& [name, order] : orders)
        EXPECT_EQ(image::Parse_Block_Order(name), order) << name;
    EXPECT_EQ(image::Parse_Block_Order("outback"), std::nullopt);
    EXPECT_EQ(image::Parse_Block_Order("DOS33"), std::nullopt);
}

}  // namespace
