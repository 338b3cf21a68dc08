// Block devices and floppy drives, which no test can make, through the doubles of the host's
// files and of libdsk: what each is read as, and each refusal one line that names it.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "platform/doubles/faulty_image_files.h"
#include "platform/doubles/memory_libdsk.h"
#include "support/test_run.h"
#include "volume/open_volume.h"
#include "volume_builder.h"

namespace {

using image::Image_Format;
using test_support::Temp_Dir;

struct Host {
    Host() : Libdsk(Disk) {}
    platform::Faulty_Image_Files Files;
    platform::Memory_Disk Disk;
    platform::Memory_Libdsk Libdsk;
    image::Image_Host Services() { return {Files, platform::Host_Image_Reads(), Libdsk}; }
};

TEST(Devices, Each_Refusal_Names_The_Device_And_Why) {
    Temp_Dir dir;
    const std::string path = dir.File("sdb");
    test_support::Write_Host_File(path, builder::Demo_Volume().Raw_Image());
    struct Case {
        const char* What;
        void (*Set)(Host&);
        Image_Format Format;
        std::vector<std::string> Says;
    };
    const Case cases[] = {
        {"not to be opened",
         [](Host& h) { h.Files.Fail_Open(EACCES); },
         Image_Format::Automatic,
         {"cannot be opened (Permission denied)"}},
        {"opened, but not to be told",
         [](Host& h) { h.Files.Fail_Open(EIO, true); },
         Image_Format::Automatic,
         {"cannot be read (Input/output error)"}},
        {"a device of no size to tell",
         [](Host& h) { h.Files.As_Device(8, 0, EIO); },
         Image_Format::Automatic,
         {"cannot tell the size of this device (Input/output error)"}},
        {"a device of less than a block",
         [](Host& h) { h.Files.As_Device(8, 100); },
         Image_Format::Automatic,
         {"the device holds no block (100 bytes)"}},
        {"not a floppy drive",
         [](Host& h) { h.Files.As_Device(8, 327680); },
         Image_Format::Floppy,
         {"expected a floppy drive (block device of major 2)", "major 8"}},
        {"a format of files",
         [](Host& h) { h.Files.As_Device(8, 327680); },
         Image_Format::Imd,
         {"expected an ImageDisk image in a file, but this is a block device"}},
        {"a drive of no path",
         [](Host& h) {
             h.Files.As_Device(2, 0);
             h.Files.Fail_Absolute_Path(ENOENT);
         },
         Image_Format::Automatic,
         {"cannot be opened (No such file or directory)"}},
        {"a drive libdsk cannot open",
         [](Host& h) {
             h.Files.As_Device(2, 0);
             h.Libdsk.Fail_Open(false, "libdsk error -5: Drive not ready");
         },
         Image_Format::Automatic,
         {"expected a floppy drive, but libdsk cannot open it (libdsk error -5"}},
        {"a drive of 9 sectors a track",
         [](Host& h) {
             h.Files.As_Device(2, 0);
             h.Libdsk.Set_Track_Ids(0, 1, {{1, 512}, {9, 512}});
         },
         Image_Format::Automatic,
         {"but the disk has sector 9 on cylinder 0 head 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Host host;
        c.Set(host);
        const image::Opened_Image opened = image::Open_Image(path, c.Format, host.Services());
        EXPECT_FALSE(opened.Bytes || opened.Sectors);
        EXPECT_EQ(opened.Error.rfind(path + ": ", 0), 0u) << opened.Error;
        EXPECT_EQ(opened.Error.find('\n'), std::string::npos) << opened.Error;
        for (const std::string& text : c.Says)
            EXPECT_NE(opened.Error.find(text), std::string::npos) << opened.Error;
    }
}

// A device other than a floppy drive is a raw image, larger perhaps than the disk it holds:
// the PC floppy's orders read its start.
TEST(Devices, A_Device_Is_Read_As_A_Raw_Image_Whatever_Its_Size) {
    Temp_Dir dir;
    const std::string path = dir.File("sdb");
    test_support::Write_Host_File(path, builder::Demo_Volume().Raw_Image());
    Host host;
    host.Files.As_Device(8, 64 << 20);
    volume::Opened_Volume opened = volume::Open_Volume(
        image::Open_Image(path, Image_Format::Automatic, host.Services()), std::nullopt);
    ASSERT_NE(opened.Disk(), nullptr) << opened.Error;
    EXPECT_TRUE(opened.Image.Device);
    EXPECT_EQ(opened.Image.Bytes->Size(), 64u << 20);
    EXPECT_EQ(opened.Shape.Reading.Order, image::Block_Order::Alternating);
    EXPECT_TRUE(opened.Shape.Verified) << volume::Verdict_Text(opened.Shape);
}

// A floppy drive is read through libdsk's floppy driver by its absolute path, each read of
// the BIOS one read of the drive.
TEST(Devices, A_Floppy_Drive_Is_Read_Sector_By_Sector_Through_Libdsk) {
    Temp_Dir dir;
    const std::string path = dir.File("fd0");
    test_support::Write_Host_File(path, std::vector<uint8_t>(512, 0));
    Host host;
    host.Files.As_Device(platform::Floppy_Major, 0);
    host.Disk = platform::Memory_Disk(builder::Demo_Volume().Raw_Image());
    host.Disk.Fail(1, 0, 4, platform::BIOS_Status::Crc_Error);
    volume::Opened_Volume opened = volume::Open_Volume(
        image::Open_Image(path, Image_Format::Automatic, host.Services()), std::nullopt);
    ASSERT_NE(opened.Disk(), nullptr) << opened.Error;
    EXPECT_EQ(host.Libdsk.Driver(), "floppy");
    EXPECT_EQ(host.Files.Made_Absolute(), path);
    EXPECT_EQ(volume::Reading_Text(opened.Image, opened.Shape.Reading),
              "the sectors of the floppy drive");
    uint8_t sector[512];
    const int before = host.Disk.Requests_Of(1, 0, 4);
    for (int tries = 1; tries <= 3; ++tries) {
        EXPECT_EQ(opened.Disk()->Read_Sector(1, 0, 4, sector), platform::BIOS_Status::Crc_Error);
        EXPECT_EQ(host.Disk.Requests_Of(1, 0, 4), before + tries);
    }
}

}  // namespace
