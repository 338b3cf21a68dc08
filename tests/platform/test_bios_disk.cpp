#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "image/volume_drive.h"
#include "platform/disk/bios_disk.h"
#include "platform/doubles/memory_disk.h"

namespace {

using platform::BIOS_Status::Address_Mark_Not_Found;
using platform::BIOS_Status::Crc_Error;
using platform::BIOS_Status::Dma_Boundary;
using platform::BIOS_Status::Invalid_Command;
using platform::BIOS_Status::Not_Ready;
using platform::BIOS_Status::Sector_Not_Found;

constexpr int Buffer_Sectors = 8;

class BIOS_Disk_Test : public ::testing::Test {
  protected:
    BIOS_Disk_Test() : Disk(Memory) {
        Segment = Memory.New_Segment();
        Offset = Memory.Place(Segment, Buffer, sizeof Buffer);
        for (int c = 0; c < 40; ++c) {
            for (int h = 0; h < 2; ++h) {
                for (int s = 1; s <= 8; ++s) {
                    std::fill_n(Floppy.Sector(c, h, s), 512,
                                static_cast<uint8_t>(c * 16 + h * 8 + s));
                }
            }
        }
        Disk.Bind(0, &Floppy);
        std::fill(std::begin(Buffer), std::end(Buffer), 0xAA);
    }

    platform::Cpu_Registers Read(int drive, int cylinder, int head, int sector, int count,
                                 uint8_t function = 0x02) {
        platform::Cpu_Registers regs;
        regs.AX = static_cast<uint16_t>(function << 8 | count);
        regs.CX = static_cast<uint16_t>((cylinder & 0xFF) << 8 | ((cylinder >> 2) & 0xC0) | sector);
        regs.DX = static_cast<uint16_t>(head << 8 | drive);
        regs.ES = Segment;
        regs.BX = Offset;
        Disk.Interrupt(regs);
        return regs;
    }

    bool Buffer_Is(uint8_t value, int sectors = Buffer_Sectors) const {
        return std::all_of(Buffer, Buffer + sectors * 512, [&](uint8_t b) { return b == value; });
    }

    platform::Address_Space Memory;
    platform::BIOS_Disk Disk;
    platform::Memory_Disk Floppy;
    uint8_t Buffer[Buffer_Sectors * 512];
    uint16_t Segment = 0;
    uint16_t Offset = 0;
};

TEST_F(BIOS_Disk_Test, ReadsARunOfSectorsInOrder) {
    const auto regs = Read(0, 21, 1, 3, 4);
    EXPECT_FALSE(regs.Carry);
    EXPECT_EQ(regs.AH(), 0);
    EXPECT_EQ(regs.AL(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Buffer[i * 512], uint8_t(21 * 16 + 8 + 3 + i)) << i;
        EXPECT_EQ(Buffer[i * 512 + 511], uint8_t(21 * 16 + 8 + 3 + i)) << i;
    }
    EXPECT_EQ(Buffer[4 * 512], 0xAA) << "nothing beyond the requested run is written";
    EXPECT_EQ(Floppy.Requests(), 4);
}

TEST_F(BIOS_Disk_Test, DriveWithoutDiskAndOtherDrivesAreNotReady) {
    for (int drive : {1, 2, 0x80, 0xFF}) {
        std::fill(std::begin(Buffer), std::end(Buffer), 0xAA);
        const auto regs = Read(drive, 0, 0, 1, 2);
        EXPECT_TRUE(regs.Carry) << drive;
        EXPECT_EQ(regs.AH(), Not_Ready) << drive;
        EXPECT_EQ(regs.AL(), 0) << drive;
        EXPECT_TRUE(Buffer_Is(0, 2)) << drive;
    }
    Disk.Bind(0, nullptr);
    EXPECT_EQ(Read(0, 0, 0, 1, 1).AH(), Not_Ready);
    EXPECT_EQ(Floppy.Requests(), 0);
}

TEST_F(BIOS_Disk_Test, FunctionsOtherThanReadAreInvalid) {
    for (uint8_t function : {0x00, 0x01, 0x03, 0x08, 0x42}) {
        const auto regs = Read(0, 0, 0, 1, 1, function);
        EXPECT_TRUE(regs.Carry);
        EXPECT_EQ(regs.AH(), Invalid_Command) << int{function};
    }
    EXPECT_EQ(Floppy.Requests(), 0);
}

TEST_F(BIOS_Disk_Test, AddressesOutsideTheGeometryAreSectorNotFound) {
    struct Case {
        int Cylinder, Head, Sector, Count;
    };
    const Case cases[] = {
        {0, 2, 1, 1},  {40, 0, 1, 1}, {39, 1, 0, 1},  {0, 0, 9, 1},
        {0, 0, 7, 3},  {0, 0, 1, 0},  {256, 0, 1, 1},  // cylinder bits 8-9 from CL
        {0, 0, 63, 1},
    };
    for (const Case& c : cases) {
        std::fill(std::begin(Buffer), std::end(Buffer), 0xAA);
        const auto regs = Read(0, c.Cylinder, c.Head, c.Sector, c.Count);
        EXPECT_TRUE(regs.Carry);
        EXPECT_EQ(regs.AH(), Sector_Not_Found) << c.Cylinder << "/" << c.Head << "/" << c.Sector;
        EXPECT_EQ(regs.AL(), 0);
        EXPECT_TRUE(Buffer_Is(0, c.Count)) << "the requested buffer is cleared";
    }
    EXPECT_EQ(Floppy.Requests(), 0);
    EXPECT_FALSE(Read(0, 39, 1, 1, 8).Carry) << "a whole last track is inside";
}

TEST_F(BIOS_Disk_Test, FailedRunClearsTheWholeBufferAndGivesTheSourceStatus) {
    Floppy.Fail(5, 0, 3, Crc_Error);
    const auto regs = Read(0, 5, 0, 1, 5);
    EXPECT_TRUE(regs.Carry);
    EXPECT_EQ(regs.AH(), Crc_Error);
    EXPECT_EQ(regs.AL(), 0);
    EXPECT_TRUE(Buffer_Is(0, 5)) << "sectors read before the failure are not left behind";
    EXPECT_EQ(Buffer[5 * 512], 0xAA);
    EXPECT_EQ(Floppy.Requests(), 3) << "the run stops at the failing sector";
}

TEST_F(BIOS_Disk_Test, BufferOutsideTheProgramsDataIsRefusedUntouched) {
    auto regs = Read(0, 0, 0, 1, Buffer_Sectors + 1);  // longer than the buffer
    EXPECT_TRUE(regs.Carry);
    EXPECT_EQ(regs.AH(), Dma_Boundary);
    EXPECT_TRUE(Buffer_Is(0xAA));

    Offset = static_cast<uint16_t>(Offset + 512 * Buffer_Sectors);  // past its end
    regs = Read(0, 0, 0, 1, 1);
    EXPECT_EQ(regs.AH(), Dma_Boundary);
    EXPECT_EQ(Floppy.Requests(), 0);
}

// A drive of a larger volume: its cylinders above 255 come from CL's bits 6 and 7, and its
// own geometry bounds the addresses.
TEST_F(BIOS_Disk_Test, A_Larger_Drive_Reads_By_Its_Own_Geometry) {
    std::vector<uint8_t> bytes(10000 * 512);
    for (std::size_t i = 0; i < bytes.size(); i += 512)
        bytes[i] = static_cast<uint8_t>(i / 512 / 32);  // the cylinder, low byte
    auto image = image::Raw_Image_Of(bytes, "big");
    auto blocks = image::Open_Reading(image, {false, image::Block_Order::Logical});
    image::Volume_Drive drive(*blocks, 10000);
    Disk.Bind(1, &drive);
    EXPECT_EQ(Disk.Geometry_Of(1).Cylinders, 313);
    EXPECT_EQ(Disk.Geometry_Of(0), platform::Floppy_Geometry);
    auto regs = Read(1, 300, 3, 1, 8);
    EXPECT_FALSE(regs.Carry);
    EXPECT_EQ(Buffer[0], 300 & 0xFF);
    EXPECT_EQ(Read(1, 313, 0, 1, 1).AH(), Sector_Not_Found) << "past the last cylinder";
    EXPECT_EQ(Read(1, 0, 4, 1, 1).AH(), Sector_Not_Found) << "past the last head";
    EXPECT_EQ(Read(1, 0, 0, 9, 1).AH(), Sector_Not_Found) << "past the last sector";
    EXPECT_FALSE(Read(1, 312, 1, 8, 1).Carry) << "the volume's last block";
    EXPECT_EQ(Read(1, 312, 2, 1, 1).AH(), Sector_Not_Found) << "past the volume's last block";
}

TEST(Memory_Disk, FailsOnDemandAndCountsRequests) {
    platform::Memory_Disk disk;
    disk.Sector(3, 1, 4)[0] = 0x5A;
    disk.Fail(3, 1, 4, Address_Mark_Not_Found, 2);
    disk.Fail(0, 0, 1, Sector_Not_Found);
    uint8_t sector[512] = {};
    EXPECT_EQ(disk.Read_Sector(3, 1, 4, sector), Address_Mark_Not_Found);
    EXPECT_EQ(disk.Read_Sector(3, 1, 4, sector), Address_Mark_Not_Found);
    EXPECT_EQ(disk.Read_Sector(3, 1, 4, sector), 0);
    EXPECT_EQ(sector[0], 0x5A);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(disk.Read_Sector(0, 0, 1, sector), Sector_Not_Found);
    EXPECT_EQ(disk.Requests_Of(3, 1, 4), 3);
    EXPECT_EQ(disk.Requests_Of(0, 0, 1), 5);
    EXPECT_EQ(disk.Requests(), 8);
    disk.Clear_Faults();
    EXPECT_EQ(disk.Read_Sector(0, 0, 1, sector), 0);
}

TEST(Memory_Disk, A_Reset_Leaves_It_As_New) {
    platform::Memory_Disk disk;
    disk.Sector(39, 1, 8)[511] = 0x5A;
    disk.Fail(0, 0, 1, Sector_Not_Found);
    uint8_t sector[512] = {};
    EXPECT_EQ(disk.Read_Sector(0, 0, 1, sector), Sector_Not_Found);
    disk.Reset();
    EXPECT_EQ(disk.Sector(39, 1, 8)[511], 0);
    EXPECT_EQ(disk.Requests_Of(0, 0, 1), 0);
    EXPECT_EQ(disk.Read_Sector(0, 0, 1, sector), 0);
    EXPECT_EQ(disk.Requests(), 1);
}

TEST(Memory_Disk, LoadsARawImageInAlternatingOrder) {
    std::vector<uint8_t> raw(platform::Raw_Image_Bytes, 0);
    raw[((7 * 2 + 1) * 8 + 2) * 512] = 0x77;  // cylinder 7, head 1, sector 3
    platform::Memory_Disk disk(raw);
    EXPECT_EQ(disk.Sector(7, 1, 3)[0], 0x77);
    EXPECT_EQ(disk.Sector(7, 0, 3)[0], 0);
}

}  // namespace
