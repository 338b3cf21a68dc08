#pragma once

#include "platform/address_space.h"
#include "platform/cpu_registers.h"
#include "platform/disk_source.h"

namespace platform {

// Interrupt 13h, function 02h (read sectors) over the disk sources bound to drives 0 and 1.
// In:  AH = 02h, AL = sector count, CH = cylinder, CL = first sector (bits 0-5; bits 6-7 are
//      the cylinder's bits 8-9), DH = head, DL = drive, ES:BX = buffer.
// Out: AH = status, AL = sectors transferred, Carry set on failure.
// A drive with no disk answers Not_Ready; an address outside the geometry, or a run that
// leaves the track, Sector_Not_Found. After a failed read the whole buffer is zero, so no
// stale bytes of an earlier read are ever handed on as this one's.
class Bios_Disk {
  public:
    explicit Bios_Disk(Address_Space& memory) : Memory_(memory) {}

    // Puts a disk in drive 0 or 1; nullptr empties the drive. The source is not owned.
    void Bind(int drive, Disk_Source* source);

    void Interrupt(Cpu_Registers& regs);

  private:
    Address_Space& Memory_;
    Disk_Source* Drives_[2] = {nullptr, nullptr};
};

}  // namespace platform
