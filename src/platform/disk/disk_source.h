#pragma once

#include <cstdint>

namespace platform {

// The one floppy geometry the program reads: 2 sides, 40 tracks, 8 sectors of 512 bytes.
inline constexpr int Disk_Heads = 2;
inline constexpr int Disk_Tracks = 40;
inline constexpr int Disk_Sectors_Per_Track = 8;
inline constexpr int Sector_Bytes = 512;
inline constexpr long Raw_Image_Bytes =
    long{Disk_Heads} * Disk_Tracks * Disk_Sectors_Per_Track * Sector_Bytes;  // 327680

// A drive's geometry as the BIOS disk service checks addresses against it.
struct Drive_Geometry {
    int Cylinders = 40, Heads = 2, Sectors = 8;
    int32_t Blocks() const { return int32_t{Cylinders} * Heads * Sectors; }
    bool operator==(const Drive_Geometry&) const = default;
};

// The PC floppy; a larger drive presents a larger volume (image/block_orders.h).
inline constexpr Drive_Geometry Floppy_Geometry{Disk_Tracks, Disk_Heads, Disk_Sectors_Per_Track};

// Status bytes of the BIOS disk service (interrupt 13h), as a real BIOS reports them.
namespace BIOS_Status {
inline constexpr uint8_t Success = 0x00;
inline constexpr uint8_t Invalid_Command = 0x01;
inline constexpr uint8_t Address_Mark_Not_Found = 0x02;
inline constexpr uint8_t Write_Protected = 0x03;
inline constexpr uint8_t Sector_Not_Found = 0x04;
inline constexpr uint8_t Disk_Changed = 0x06;
inline constexpr uint8_t Dma_Overrun = 0x08;
inline constexpr uint8_t Dma_Boundary = 0x09;
inline constexpr uint8_t Crc_Error = 0x10;
inline constexpr uint8_t Controller_Failure = 0x20;
inline constexpr uint8_t Seek_Failure = 0x40;
inline constexpr uint8_t Not_Ready = 0x80;
}  // namespace BIOS_Status

// A disk in a drive, as the BIOS disk service reads it: one sector of 512 bytes at a time by
// physical address. Implementations: the drive that presents a volume read from an image
// (image/volume_drive.h) and the in-memory test double. The caller has checked the address
// against the geometry.
class Disk_Source {
  public:
    virtual ~Disk_Source() = default;
    // The PC floppy above, unless the source presents a larger volume.
    virtual Drive_Geometry Geometry() const { return Floppy_Geometry; }
    // Reads cylinder, head, sector (sector counts from 1) into 512 bytes at buffer and gives
    // the BIOS status byte: BIOS_Status::Success or the reason it failed.
    virtual uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) = 0;
};

}  // namespace platform
