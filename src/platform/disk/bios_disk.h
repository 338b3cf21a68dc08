#pragma once

#include "platform/address_space.h"
#include "platform/cpu_registers.h"
#include "platform/disk/disk_source.h"

namespace platform {

// Interrupt 13h, function 02h (read sectors) over the disk sources bound to drives 0 and 1.
// In:  AH = 02h, AL = sector count, CH = cylinder, CL = first sector (bits 0-5; bits 6-7 are
//      the cylinder's bits 8-9), DH = head, DL = drive, ES:BX = buffer.
// Out: AH = status, AL = sectors transferred, Carry set on failure.
// Any other function answers Invalid_Command. A buffer that does not lie wholly inside the
// program's data answers Dma_Boundary and nothing is written. A drive with no disk (and any
// drive but 0 and 1) answers Not_Ready; an address outside the disk's geometry (the PC
// floppy, or the larger drive that presents a larger volume), a run that leaves
// the track, or a count of 0, Sector_Not_Found. The sectors are read one by one; the first
// that fails ends the request with its status. After a failed read the whole buffer is zero
// and AL is 0, so no stale bytes of an earlier read are ever handed on as this one's.
class BIOS_Disk {
  public:
    explicit BIOS_Disk(Address_Space& memory) : Memory_(memory) {}

    // Puts a disk in drive 0 or 1; nullptr empties the drive. The source is not owned.
    void Bind(int drive, Disk_Source* source);
    // The geometry of the disk in a drive (the PC floppy for an empty drive), as function
    // 08h of a real BIOS reports it.
    Drive_Geometry Geometry_Of(int drive) const;

    void Interrupt(Cpu_Registers& regs);

  private:
    Address_Space& Memory_;
    Disk_Source* Drives_[2] = {nullptr, nullptr};
};

}  // namespace platform
