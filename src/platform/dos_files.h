#pragma once

#include <cstdint>

#include "platform/address_space.h"
#include "platform/cpu_registers.h"
#include "platform/host_files.h"

namespace platform {

// DOS error codes, as interrupt 21h gives them in AX with the carry flag set.
namespace Dos_Error {
inline constexpr uint16_t Invalid_Function = 1;
inline constexpr uint16_t File_Not_Found = 2;
inline constexpr uint16_t Path_Not_Found = 3;
inline constexpr uint16_t Too_Many_Open_Files = 4;
inline constexpr uint16_t Access_Denied = 5;
inline constexpr uint16_t Invalid_Handle = 6;
inline constexpr uint16_t Invalid_Memory_Address = 9;
inline constexpr uint16_t Invalid_Drive = 15;
inline constexpr uint16_t No_More_Files = 18;
inline constexpr uint16_t General_Failure = 31;
}  // namespace Dos_Error

// Interrupt 21h over the host file system: functions 19h, 1Ah, 2Fh, 3Ch, 3Eh, 40h, 41h,
// 43h, 47h and 4Eh; any other function fails with Invalid_Function. Drive C (number 2 for
// 19h, 3 for 47h) is the host's root, and the current directory is the process's.
class Dos {
public:
    static constexpr int First_Handle = 5;
    static constexpr int Handle_Count = 15;  // handles 5 to 19

    Dos(Address_Space& memory, Host_Files& files);
    ~Dos();

    void Interrupt(Cpu_Registers& regs);

    // The segment of the program segment prefix; the default transfer area is at 80h in it.
    uint16_t PSP_Segment() const { return PSP_Segment_; }

    // Closes every handle still open, as DOS does when a program ends.
    void Close_All();

private:
    Address_Space& Memory_;
    Host_Files& Files_;
    uint8_t PSP_[256] = {};
    uint16_t PSP_Segment_ = 0;
    uint16_t DTA_Segment_ = 0;
    uint16_t DTA_Offset_ = 0x80;
    int Host_Fd_[Handle_Count];  // -1 for a free handle
};

// The table from host errno values to DOS error codes, used by every DOS function.
uint16_t Dos_Error_From_Host(int host_errno);

}  // namespace platform
