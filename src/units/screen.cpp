#include "units/screen.h"

namespace units {

namespace {

constexpr uint16_t Video_Interrupt = 0x10;

}  // namespace

void SCREEN::Initialise() {
    if (Initialised_)
        return;
    Initialised_ = true;
    Display_Page = 0;
}

void SCREEN::BIOS_Call(uint16_t interrupt, uint16_t& AX, uint16_t& BX, uint16_t& CX, uint16_t& DX) {
    if (interrupt < 0x10 || interrupt > 0x1F)
        return;
    platform::Cpu_Registers regs;
    regs.AX = AX;
    regs.BX = BX;
    regs.CX = CX;
    regs.DX = DX;
    Machine_.Interrupt(static_cast<uint8_t>(interrupt), regs);
    AX = regs.AX;
    BX = regs.BX;
    CX = regs.CX;
    DX = regs.DX;
}

void SCREEN::Get_Video_Mode(uint8_t& mode, uint8_t& columns, uint8_t& page) {
    auto& r = Screen_Registers;
    r.AX = 0x0F00;
    BIOS_Call(Video_Interrupt, r.AX, r.BX, r.CX, r.DX);
    mode = static_cast<uint8_t>(r.AX & 0xFF);
    columns = static_cast<uint8_t>(r.AX >> 8);
    page = static_cast<uint8_t>(r.BX >> 8);
}

void SCREEN::Scroll_Window(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left,
                           uint8_t bottom, uint8_t right, bool down) {
    const uint8_t function = down ? 0x07 : 0x06;
    uint8_t mode = 0, columns = 0, page = 0;
    Get_Video_Mode(mode, columns, page);
    const uint8_t last_column = static_cast<uint8_t>(columns - 1);

    if (top > 24)
        top = 24;
    if (left > last_column)
        left = last_column;
    if (top > bottom) {
        bottom = top;
    } else if (bottom > 24) {
        bottom = 24;
    }
    if (left > right) {
        right = left;
    } else if (right > last_column) {
        right = last_column;
    }
    // A count of the window's height or more blanks it, as a count of 0 does.
    if (lines > bottom - top)
        lines = 0;

    auto& r = Screen_Registers;
    r.AX = static_cast<uint16_t>(function << 8 | lines);
    r.BX = static_cast<uint16_t>(attribute << 8);
    r.CX = static_cast<uint16_t>(top << 8 | left);
    r.DX = static_cast<uint16_t>(bottom << 8 | right);
    BIOS_Call(Video_Interrupt, r.AX, r.BX, r.CX, r.DX);
}

void SCREEN::Clear_Screen() {
    uint8_t mode = 0, columns = 0, page = 0;
    Get_Video_Mode(mode, columns, page);
    // The colour adapter's graphics modes blank with attribute 0.
    const uint8_t attribute = (mode >= 4 && mode <= 6) ? 0 : 7;
    Scroll_Window(0, attribute, 0, 0, 24, 79, false);
}

void SCREEN::Cursor_Position(uint8_t& row, uint8_t& column, bool read) {
    auto& r = Screen_Registers;
    r.AX = static_cast<uint16_t>((read ? 0x03 : 0x02) << 8);
    r.BX = static_cast<uint16_t>(Display_Page << 8);
    r.DX = static_cast<uint16_t>((row % 25) << 8 | (column % 80));
    BIOS_Call(Video_Interrupt, r.AX, r.BX, r.CX, r.DX);
    if (read) {
        row = static_cast<uint8_t>(r.DX >> 8);
        column = static_cast<uint8_t>(r.DX & 0xFF);
    }
}

void SCREEN::Set_Cursor(uint8_t row, uint8_t column) {
    Cursor_Position(row, column, false);
}

}  // namespace units
