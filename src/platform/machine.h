#pragma once

#include "platform/address_space.h"
#include "platform/bios_disk.h"
#include "platform/bios_video.h"
#include "platform/console.h"
#include "platform/cpu_registers.h"
#include "platform/dos_files.h"
#include "platform/host_files.h"
#include "platform/screen_model.h"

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
    Bios_Video Video;
    Bios_Disk Disk;
    Dos Dos_Services;
    Console Con;
};

}  // namespace platform
