#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "units/lstring.h"

namespace units {

// The register record of a DOS call: nine words, Error last (0 or the DOS error code).
struct Registers {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0, SI = 0, DI = 0, DS = 0, ES = 0, Error = 0;
};

// Issues interrupt 21h with the nine words. The carry flag is cleared first, so a service
// that leaves it alone succeeds; Error := AX when carry comes back set, else 0. The DS
// variable is never written.
void DOS_Call(platform::Machine& machine, uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX,
              uint16_t& SI, uint16_t& DI, uint16_t& DS, uint16_t& ES, uint16_t& Error);
// The same on a whole record.
void DOS_Call(platform::Machine& machine, Registers& regs);

// SUPUTL, the support unit: the program's data segment, the program segment prefix, and
// the helpers that prepare a DOS call.
class SUPUTL {
  public:
    explicit SUPUTL(platform::Machine& machine) : Machine_(machine) {}

    // Once only; a second call does nothing.
    void Initialise();

    // DS and ES := Data_Segment; AX, BX, CX, DX, SI, DI := 0. Error is not touched.
    void Clear_Registers(uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX, uint16_t& SI,
                         uint16_t& DI, uint16_t& DS, uint16_t& ES) const;
    void Clear_Registers(Registers& regs) const;

    // Places a buffer of the program in its data segment (as the linker lays out a unit's
    // variables) and gives its offset there.
    uint16_t Link(void* buffer, std::size_t size);

    // Copies the first min(length, size - 1) characters of source and a zero byte after
    // them into destination. Nothing else in destination is written.
    static void Make_ASCIIZ(LString_Ref source, uint8_t size, uint8_t* destination);

    uint16_t Data_Segment = 0;
    uint16_t PSP_Segment = 0;
    platform::Machine& Machine() { return Machine_; }

  private:
    platform::Machine& Machine_;
    bool Initialised_ = false;
};

}  // namespace units
