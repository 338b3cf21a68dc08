#include "volume/block_reader.h"

#include <cstring>

#include "platform/disk/disk_source.h"
#include "units/console_io.h"

namespace volume {

namespace {

constexpr int Tries = 3;
constexpr int Blocks_Per_Side = 320;
constexpr int Sectors_Per_Track = 8;
constexpr int Last_Track = 39;
constexpr int Volume_Blocks = 640;

uint8_t Low_Byte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

// See p-system-volume-notes.md for the mapping. It is defined for blocks 0 to 639 only;
// Read_Block never asks for an address outside them.
Disk_Address Block_Address(int16_t block) {
    if (block < Blocks_Per_Side) {
        return {0, static_cast<uint16_t>(block / Sectors_Per_Track),
                static_cast<uint16_t>(block % Sectors_Per_Track + 1)};
    }
    const int k = block - Blocks_Per_Side;
    return {1, static_cast<uint16_t>(Last_Track - k / Sectors_Per_Track),
            static_cast<uint16_t>(k % Sectors_Per_Track + 1)};
}

void Read_Sectors(Volume& v, uint16_t drive, uint16_t head, uint16_t track, uint16_t sector,
                  uint16_t count, uint16_t buffer_offset) {
    platform::Cpu_Registers regs;
    regs.AX = static_cast<uint16_t>((0x02 << 8) | Low_Byte(count));
    regs.BX = buffer_offset;
    regs.CX = static_cast<uint16_t>((Low_Byte(track) << 8) | Low_Byte(sector));
    regs.DX = static_cast<uint16_t>((Low_Byte(head) << 8) | Low_Byte(drive));
    regs.ES = v.Units.Suputl.Data_Segment;
    v.Units.Machine.Interrupt(0x13, regs);
    v.Io_Error = regs.Carry ? 1 : 0;
    v.Disk.Disk_Status = regs.AH();
    v.Disk.Sectors_Read = regs.AL();
}

void Read_Block(Volume& v) {
    Disk_State& disk = v.Disk;
    Conversion_State& conversion = v.Conversion;
    const Disk_Address address = Block_Address(conversion.Current_Block);
    disk.Disk_Head = address.Head;
    disk.Disk_Track = address.Track;
    disk.Disk_Sector = address.Sector;

    // Only the low 8 bits of the track reach the BIOS, so the address of a block outside the
    // volume (from a damaged directory) can name a real sector of another track. Such a
    // block is not asked for: it fails as a sector that is not there, with a cleared
    // buffer, as the BIOS answers for an address off the disk.
    if (conversion.Current_Block < 0 || conversion.Current_Block >= Volume_Blocks) {
        v.Io_Error = 1;
        disk.Disk_Status = platform::BIOS_Status::Sector_Not_Found;
        disk.Sectors_Read = 0;
        std::memset(conversion.In_Buffer, 0, sizeof conversion.In_Buffer);
    } else {
        int tries = 0;
        do {
            Read_Sectors(v, disk.Source_Drive, disk.Disk_Head, disk.Disk_Track, disk.Disk_Sector, 1,
                         v.In_Buffer_Offset);
            ++tries;
        } while (v.Io_Error != 0 && tries < Tries);
    }

    // The conversion goes on with whatever the buffer holds; the line tells the user which
    // output cannot be trusted.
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
