#pragma once

#include <cstdint>

namespace platform {

// The registers that a software interrupt of the emulated PC takes and gives back.
// Carry is the carry flag: DOS sets it on failure, the BIOS disk service likewise.
struct Cpu_Registers {
    uint16_t AX = 0, BX = 0, CX = 0, DX = 0, SI = 0, DI = 0, DS = 0, ES = 0;
    bool Carry = false;

    uint8_t AH() const { return static_cast<uint8_t>(AX >> 8); }
    uint8_t AL() const { return static_cast<uint8_t>(AX & 0xFF); }
    uint8_t BH() const { return static_cast<uint8_t>(BX >> 8); }
    uint8_t BL() const { return static_cast<uint8_t>(BX & 0xFF); }
    uint8_t CH() const { return static_cast<uint8_t>(CX >> 8); }
    uint8_t CL() const { return static_cast<uint8_t>(CX & 0xFF); }
    uint8_t DH() const { return static_cast<uint8_t>(DX >> 8); }
    uint8_t DL() const { return static_cast<uint8_t>(DX & 0xFF); }
    void Set_AH(uint8_t v) { AX = static_cast<uint16_t>((AX & 0x00FF) | (v << 8)); }
    void Set_AL(uint8_t v) { AX = static_cast<uint16_t>((AX & 0xFF00) | v); }
};

}  // namespace platform
