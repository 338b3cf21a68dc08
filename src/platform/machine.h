#pragma once

#include "platform/address_space.h"
#include "platform/cpu_registers.h"
#include "platform/disk/bios_disk.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_files.h"
#include "platform/screen/bios_video.h"
#include "platform/screen/console.h"
#include "platform/screen/screen_model.h"

namespace platform {

// The emulated PC of one run: memory, screen, the BIOS disk and video services, DOS over
// the host file system, and the console. Tests build one over test doubles.
class Machine {
  public:
    Machine(Host_Files& files, Line_Source& input, Renderer* renderer = nullptr,
            bool terminal_echoes = false);

    // Issues a software interrupt: 10h video, 13h disk, 21h DOS. Any other number reaches
    // no service and leaves the registers as they were.
    void Interrupt(uint8_t number, Cpu_Registers& regs);

    Address_Space Memory;
    Screen_Model Screen;
    BIOS_Video Video;
    BIOS_Disk Disk;
    DOS DOS_Services;
    Console Con;
};

}  // namespace platform
