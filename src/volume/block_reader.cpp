#include "volume/block_reader.h"

#include <cstring>

#include "platform/disk/disk_source.h"
#include "units/console_io.h"

namespace volume {

namespace {

constexpr int Tries = 3;

uint8_t Low_Byte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

Disk_Address Address_Of(const image::Drive_Address& a) {
    return {static_cast<uint16_t>(a.Head), static_cast<uint16_t>(a.Track),
            static_cast<uint16_t>(a.Sector)};
}

// Where a block lies on the drive in Source_Drive: the p-System's own places on the PC
// floppy, the larger drive's for a larger volume (p-system-volume-notes.md).
Disk_Address Drive_Address(const Volume& v, int16_t block) {
    const platform::Drive_Geometry geometry = v.Units.Machine.Disk.Geometry_Of(v.Disk.Source_Drive);
    if (geometry == platform::Floppy_Geometry)
        return Block_Address(block);
    return Address_Of(image::Place_On_Drive(geometry, block));
}

}  // namespace

// See p-system-volume-notes.md for the mapping; the floppy's table of places lives with the
// other block orders (image/block_orders.h). It is defined for blocks 0 to 639
// only; Read_Block never asks for an address outside them.
Disk_Address Block_Address(int16_t block) {
    return Address_Of(image::Place_On_Drive(platform::Floppy_Geometry, block));
}

int32_t Drive_Blocks(const Volume& v) {
    return v.Units.Machine.Disk.Geometry_Of(v.Disk.Source_Drive).Blocks();
}

void Read_Sectors(Volume& v, uint16_t drive, uint16_t head, uint16_t track, uint16_t sector,
                  uint16_t count, uint16_t buffer_offset) {
    platform::Cpu_Registers regs;
    regs.AX = static_cast<uint16_t>((0x02 << 8) | Low_Byte(count));
    regs.BX = buffer_offset;
    // Bits 8 and 9 of the track go to bits 6 and 7 of CL, as the BIOS takes them; a floppy's
    // tracks never have them.
    regs.CX = static_cast<uint16_t>((Low_Byte(track) << 8) | ((track >> 2) & 0xC0) |
                                    (Low_Byte(sector) & 0x3F));
    regs.DX = static_cast<uint16_t>((Low_Byte(head) << 8) | Low_Byte(drive));
    regs.ES = v.Units.Suputl.Data_Segment;
    v.Units.Machine.Interrupt(0x13, regs);
    v.Io_Error = regs.Carry ? 1 : 0;
    v.Disk.Disk_Status = regs.AH();
    v.Disk.Sectors_Read = regs.AL();
}

void Read_Block_To(Volume& v, int16_t block, uint16_t buffer_offset) {
    Disk_State& disk = v.Disk;
    const Disk_Address address = Drive_Address(v, block);
    disk.Disk_Head = address.Head;
    disk.Disk_Track = address.Track;
    disk.Disk_Sector = address.Sector;

    // Only the low 10 bits of the track reach the BIOS, so the address of a block outside the
    // drive (from a damaged directory) can name a real sector of another track. Such a
    // block is not asked for: it fails as a sector that is not there, with a cleared
    // buffer, as the BIOS answers for an address off the disk.
    if (block < 0 || block >= Drive_Blocks(v)) {
        v.Io_Error = 1;
        disk.Disk_Status = platform::BIOS_Status::Sector_Not_Found;
        disk.Sectors_Read = 0;
        if (uint8_t* buffer = v.Units.Machine.Memory.Resolve(v.Units.Suputl.Data_Segment,
                                                             buffer_offset, image::Block_Bytes))
            std::memset(buffer, 0, image::Block_Bytes);
        return;
    }
    int tries = 0;
    do {
        Read_Sectors(v, disk.Source_Drive, disk.Disk_Head, disk.Disk_Track, disk.Disk_Sector, 1,
                     buffer_offset);
        ++tries;
    } while (v.Io_Error != 0 && tries < Tries);
}

void Read_Block(Volume& v) {
    Disk_State& disk = v.Disk;
    Conversion_State& conversion = v.Conversion;
    Read_Block_To(v, conversion.Current_Block, v.In_Buffer_Offset);

    // The conversion goes on with whatever the buffer holds; the line tells the user which
    // output cannot be trusted, and the outcome which bytes of it.
    const uint32_t made =
        conversion.Outcome.Bytes_Out +
        (conversion.Out_Index >= 1 && conversion.Out_Index <= 513 ? conversion.Out_Index - 1u : 0u);
    conversion.Outcome.Block_Read(conversion.Current_Block, made, v.Io_Error != 0,
                                  static_cast<uint8_t>(disk.Disk_Status & 0xFF));
    if (v.Io_Error != 0) {
        platform::Machine& machine = v.Units.Machine;
        units::Write_Text(machine, "*** Error  ***  ");
        units::Write_Text(machine, units::Hex_Field(disk.Disk_Status, 14));
        units::Write_Line_End(machine);
        conversion.Outcome.Add_Unreadable(conversion.Current_Block,
                                          static_cast<uint8_t>(disk.Disk_Status & 0xFF));
    }
    conversion.In_Index = 1;
    conversion.Current_Block = static_cast<int16_t>(conversion.Current_Block + 1);
}

}  // namespace volume
