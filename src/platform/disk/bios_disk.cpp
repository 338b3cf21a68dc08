#include "platform/disk/bios_disk.h"

#include <cstring>

namespace platform {

namespace {

// Whether count sectors from sector on (cylinder, head) lie on one track of the drive's
// geometry. The sources are never asked for anything outside it: the libdsk raw driver,
// for one, checks no bounds and would hand back a neighbouring track's sector.
bool Inside_Geometry(const Drive_Geometry& g, int cylinder, int head, int sector, int count) {
    return head >= 0 && head < g.Heads && cylinder >= 0 && cylinder < g.Cylinders && sector >= 1 &&
           count >= 1 && sector + count - 1 <= g.Sectors;
}

void Finish(Cpu_Registers& regs, uint8_t status, uint8_t transferred) {
    regs.Set_AH(status);
    regs.Set_AL(transferred);
    regs.Carry = status != BIOS_Status::Success;
}

}  // namespace

void BIOS_Disk::Bind(int drive, Disk_Source* source) {
    if (drive >= 0 && drive < 2)
        Drives_[drive] = source;
}

Drive_Geometry BIOS_Disk::Geometry_Of(int drive) const {
    const Disk_Source* source = drive >= 0 && drive < 2 ? Drives_[drive] : nullptr;
    return source != nullptr ? source->Geometry() : Floppy_Geometry;
}

void BIOS_Disk::Interrupt(Cpu_Registers& regs) {
    if (regs.AH() != 0x02) {
        Finish(regs, BIOS_Status::Invalid_Command, 0);
        return;
    }
    const int count = regs.AL();
    const int cylinder = regs.CH() | ((regs.CL() & 0xC0) << 2);
    const int sector = regs.CL() & 0x3F;
    const int head = regs.DH();
    const int drive = regs.DL();

    if (count == 0) {
        Finish(regs, BIOS_Status::Sector_Not_Found, 0);
        return;
    }
    const std::size_t length = static_cast<std::size_t>(count) * Sector_Bytes;
    uint8_t* buffer = Memory_.Resolve(regs.ES, regs.BX, length);
    if (buffer == nullptr) {
        // Nothing is written: the buffer does not lie wholly inside the program's data.
        Finish(regs, BIOS_Status::Dma_Boundary, 0);
        return;
    }

    uint8_t status = BIOS_Status::Success;
    Disk_Source* source = drive < 2 ? Drives_[drive] : nullptr;
    if (source == nullptr) {
        status = BIOS_Status::Not_Ready;
    } else if (!Inside_Geometry(source->Geometry(), cylinder, head, sector, count)) {
        status = BIOS_Status::Sector_Not_Found;
    } else {
        for (int i = 0; i < count && status == BIOS_Status::Success; ++i) {
            status = source->Read_Sector(cylinder, head, sector + i, buffer + i * Sector_Bytes);
        }
    }
    if (status != BIOS_Status::Success) {
        // Sectors read before the failure are cleared too, so AL stays 0: the caller gets
        // either the whole run or zeros, never a mixture it could take for data.
        std::memset(buffer, 0, length);
        Finish(regs, status, 0);
        return;
    }
    Finish(regs, BIOS_Status::Success, static_cast<uint8_t>(count));
}

}  // namespace platform
