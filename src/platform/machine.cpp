#include "platform/machine.h"

namespace platform {

Machine::Machine(Host_Files& files, Line_Source& input, Renderer* renderer, bool terminal_echoes)
    : Video(Screen),
      Disk(Memory),
      DOS_Services(Memory, files),
      Con(Screen, input, renderer, terminal_echoes) {}

void Machine::Interrupt(uint8_t number, Cpu_Registers& regs) {
    switch (number) {
        case 0x10:
            Video.Interrupt(regs);
            break;
        case 0x13:
            Disk.Interrupt(regs);
            break;
        case 0x21:
            DOS_Services.Interrupt(regs);
            break;
        default:
            break;
    }
}

}  // namespace platform
