#include "units/console_io.h"

#include <algorithm>

namespace units {

namespace {

// Write_At takes an LSTRING(49).
constexpr std::size_t Write_At_Capacity = 49;

}  // namespace

void Write_At(SCREEN& screen, uint8_t row, uint8_t column, std::string_view text) {
    screen.Set_Cursor(row, column);
    screen.Machine().Con.Write(text.substr(0, Write_At_Capacity));
}

void Write_At(SCREEN& screen, uint8_t row, uint8_t column, LString_Ref text) {
    Write_At(screen, row, column, text.View());
}

void Write_Text(platform::Machine& machine, std::string_view text) {
    machine.Con.Write(text);
}

void Write_Text(platform::Machine& machine, LString_Ref text) {
    machine.Con.Write(text.View());
}

void Write_Line_End(platform::Machine& machine) {
    machine.Con.Write_Line_End();
}

std::string Hex_Field(uint32_t value, int width) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    char buffer[8];
    int count = 0;
    do {
        buffer[count++] = Digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string out(static_cast<std::size_t>(std::max(width - count, 0)), '0');
    while (count > 0)
        out += buffer[--count];
    return out;
}

std::string Read_Line(platform::Machine& machine) {
    return machine.Con.Read_Line();
}

}  // namespace units
