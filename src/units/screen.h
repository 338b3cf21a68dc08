#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace units {

// SCREEN, the screen unit: cursor, window blanking and clearing through the BIOS video
// service. BIOS_Call issues interrupts 10h to 1Fh with four registers; any other number
// issues nothing.
class SCREEN {
  public:
    explicit SCREEN(platform::Machine& machine) : Machine_(machine) {}

    void Initialise();

    void BIOS_Call(uint16_t interrupt, uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX);
    void Get_Video_Mode(uint8_t& mode, uint8_t& columns, uint8_t& page);
    void Scroll_Window(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                       uint8_t right, bool down);
    void Clear_Screen();
    void Cursor_Position(uint8_t& row, uint8_t& column, bool read);
    void Set_Cursor(uint8_t row, uint8_t column);

    uint8_t Display_Page = 0;

    // The machine whose screen this is, for the console writes beside the unit.
    platform::Machine& Machine() { return Machine_; }

    // The four words of the last BIOS call, for tests of what was issued.
    struct Screen_Registers_Record {
        uint16_t AX = 0, BX = 0, CX = 0, DX = 0;
    } Screen_Registers;

  private:
    platform::Machine& Machine_;
    bool Initialised_ = false;
};

}  // namespace units
