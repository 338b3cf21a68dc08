#include "units/direct.h"

namespace units {

namespace {

constexpr std::size_t Transfer_Area_Size = 43;

uint16_t Word_At(const uint8_t* bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

void DIRECT::Initialise() {
    if (Initialised_)
        return;
    Initialised_ = true;
    Support_.Initialise();
    Name_Offset_ = Support_.Link(Name_Buffer_, sizeof Name_Buffer_);
    Path_Offset_ = Support_.Link(Path_Buffer_, sizeof Path_Buffer_);
}

void DIRECT::Get_Path(uint8_t drive, LString_Out path, uint16_t& error) {
    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x4700;
    Regs_.DX = drive;
    Regs_.SI = Path_Offset_;
    DOS_Call(Support_.Machine(), Regs_);
    if (Regs_.Error != 0) {
        error = Unit_Error(Get_Path_Codes, Regs_.Error);
        return;
    }
    // p is the 1-based position of the terminating zero.
    std::size_t p = 0;
    for (std::size_t i = 0; i < sizeof Path_Buffer_; ++i) {
        if (Path_Buffer_[i] == 0) {
            p = i + 1;
            break;
        }
    }
    if (p == 0) {
        error = 100;
        return;
    }
    if (p + 3 > path.Capacity) {
        error = 2;
        return;
    }
    error = 0;
    uint8_t letter = 0;
    if (drive == 0) {
        Support_.Clear_Registers(Regs_);
        Regs_.AX = 0x1900;
        DOS_Call(Support_.Machine(), Regs_);
        letter = static_cast<uint8_t>(0x41 + (Regs_.AX & 0xFF));
    } else {
        letter = static_cast<uint8_t>(0x41 + drive - 1);
    }
    path.Chars[0] = letter;
    path.Chars[1] = ':';
    path.Chars[2] = '\\';
    for (std::size_t i = 0; i + 1 < p; ++i)
        path.Chars[3 + i] = Path_Buffer_[i];
    path.Length = static_cast<uint8_t>(p + 2);
}

void DIRECT::Find_File(LString_Ref name, uint8_t attributes, uint8_t& attribute, uint16_t& time,
                       uint16_t& date, uint16_t& size_high, uint16_t& size_low,
                       LString<12>& found_name, uint16_t& error) {
    platform::Machine& machine = Support_.Machine();

    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x2F00;
    DOS_Call(machine, Regs_);
    const uint16_t saved_segment = Regs_.ES;
    const uint16_t saved_offset = Regs_.BX;

    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x1A00;
    Regs_.DS = Support_.PSP_Segment;
    Regs_.DX = 0x80;
    DOS_Call(machine, Regs_);

    Support_.Clear_Registers(Regs_);
    SUPUTL::Make_ASCIIZ(name, 255, Name_Buffer_);
    Regs_.AX = 0x4E00;
    Regs_.CX = attributes;
    Regs_.DX = Name_Offset_;
    DOS_Call(machine, Regs_);

    error = Unit_Error(Find_File_Codes, Regs_.Error);

    if (error == 0) {
        const uint8_t* area =
            machine.Memory.Resolve(Support_.PSP_Segment, 0x80, Transfer_Area_Size);
        if (area != nullptr) {
            uint8_t copy[Transfer_Area_Size];
            for (std::size_t i = 0; i < Transfer_Area_Size; ++i)
                copy[i] = area[i];
            attribute = copy[0x15];
            time = Word_At(copy, 0x16);
            date = Word_At(copy, 0x18);
            size_low = Word_At(copy, 0x1A);
            size_high = Word_At(copy, 0x1C);
            uint8_t length = 0;
            for (uint8_t i = 0; i < 13; ++i) {
                if (copy[0x1E + i] == 0) {
                    length = i;
                    break;
                }
            }
            if (length > 12)
                length = 12;
            found_name.Length = length;
            for (uint8_t i = 0; i < length; ++i)
                found_name.Chars[i] = copy[0x1E + i];
        } else {
            error = Unit_Error(Find_File_Codes, platform::DOS_Error::Invalid_Memory_Address);
        }
    }

    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x1A00;
    Regs_.DS = saved_segment;
    Regs_.DX = saved_offset;
    DOS_Call(machine, Regs_);
}

}  // namespace units
