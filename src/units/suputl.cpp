#include "units/suputl.h"

namespace units {

void DOS_Call(platform::Machine& machine, uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX,
              uint16_t& SI, uint16_t& DI, uint16_t& DS, uint16_t& ES, uint16_t& Error) {
    platform::Cpu_Registers regs;
    regs.AX = AX;
    regs.BX = BX;
    regs.CX = CX;
    regs.DX = DX;
    regs.SI = SI;
    regs.DI = DI;
    regs.DS = DS;
    regs.ES = ES;
    // A service that leaves the flag alone has succeeded.
    regs.Carry = false;
    machine.Interrupt(0x21, regs);
    Error = regs.Carry ? regs.AX : 0;
    AX = regs.AX;
    BX = regs.BX;
    CX = regs.CX;
    DX = regs.DX;
    SI = regs.SI;
    DI = regs.DI;
    ES = regs.ES;
}

void DOS_Call(platform::Machine& machine, Registers& regs) {
    DOS_Call(machine, regs.AX, regs.BX, regs.CX, regs.DX, regs.SI, regs.DI, regs.DS, regs.ES,
             regs.Error);
}

void SUPUTL::Initialise() {
    if (Initialised_)
        return;
    Initialised_ = true;
    Data_Segment = Machine_.Memory.New_Segment();
    PSP_Segment = Machine_.DOS_Services.PSP_Segment();
}

void SUPUTL::Clear_Registers(uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX, uint16_t& SI,
                             uint16_t& DI, uint16_t& DS, uint16_t& ES) const {
    AX = 0;
    BX = 0;
    CX = 0;
    DX = 0;
    SI = 0;
    DI = 0;
    DS = Data_Segment;
    ES = Data_Segment;
}

void SUPUTL::Clear_Registers(Registers& regs) const {
    Clear_Registers(regs.AX, regs.BX, regs.CX, regs.DX, regs.SI, regs.DI, regs.DS, regs.ES);
}

uint16_t SUPUTL::Link(void* buffer, std::size_t size) {
    return Machine_.Memory.Place(Data_Segment, buffer, size);
}

void SUPUTL::Make_ASCIIZ(LString_Ref source, uint8_t size, uint8_t* destination) {
    std::size_t n = source.Length;
    if (n >= size)
        n = size - 1u;
    for (std::size_t i = 0; i < n; ++i)
        destination[i] = source.Chars[i];
    destination[n] = 0;
}

}  // namespace units
