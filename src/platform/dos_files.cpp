#include "platform/dos_files.h"

namespace platform {

Dos::Dos(Address_Space& memory, Host_Files& files) : Memory_(memory), Files_(files) {
    PSP_Segment_ = Memory_.New_Segment();
    Memory_.Place(PSP_Segment_, PSP_, sizeof PSP_);
    DTA_Segment_ = PSP_Segment_;
    for (int& fd : Host_Fd_)
        fd = -1;
}

Dos::~Dos() {
    Close_All();
}

void Dos::Close_All() {
    for (int& fd : Host_Fd_) {
        if (fd >= 0)
            Files_.Close(fd);
        fd = -1;
    }
}

void Dos::Interrupt(Cpu_Registers& regs) {
    regs.AX = Dos_Error::Invalid_Function;
    regs.Carry = true;
}

uint16_t Dos_Error_From_Host(int host_errno) {
    return host_errno == 0 ? 0 : Dos_Error::General_Failure;
}

}  // namespace platform
