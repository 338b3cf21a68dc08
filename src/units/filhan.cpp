#include "units/filhan.h"

namespace units {

void FILHAN::Initialise() {
    if (Initialised_)
        return;
    Initialised_ = true;
    Support_.Initialise();
    Name_Offset_ = Support_.Link(Name_Buffer_, sizeof Name_Buffer_);
}

void FILHAN::Name_To_Buffer(LString_Ref name) {
    SUPUTL::Make_ASCIIZ(name, 255, Name_Buffer_);
}

void FILHAN::Create_File(LString_Ref name, uint8_t attribute, uint16_t& handle, uint16_t& error) {
    Name_To_Buffer(name);
    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x3C00;
    Regs_.CX = attribute;
    Regs_.DX = Name_Offset_;
    DOS_Call(Support_.Machine(), Regs_);
    error = Unit_Error(Create_Codes, Regs_.Error);
    if (error == 0)
        handle = Regs_.AX;
}

void FILHAN::Write_File(uint16_t handle, uint16_t buffer_segment, uint16_t buffer_offset,
                        uint16_t count, uint16_t& written, uint16_t& error) {
    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x4000;
    Regs_.BX = handle;
    Regs_.CX = count;
    Regs_.DX = buffer_offset;
    Regs_.DS = buffer_segment;
    DOS_Call(Support_.Machine(), Regs_);
    written = 0;
    error = Unit_Error(Write_Codes, Regs_.Error);
    if (error == 0)
        written = Regs_.AX;
}

void FILHAN::Close_File(uint16_t handle, uint16_t& error) {
    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x3E00;
    Regs_.BX = handle;
    DOS_Call(Support_.Machine(), Regs_);
    error = Unit_Error(Close_Codes, Regs_.Error);
}

void FILHAN::Change_Attributes(LString_Ref name, bool set, uint8_t& attribute, uint16_t& error) {
    Name_To_Buffer(name);
    Support_.Clear_Registers(Regs_);
    Regs_.AX = set ? 0x4301 : 0x4300;
    Regs_.CX = attribute;
    Regs_.DX = Name_Offset_;
    DOS_Call(Support_.Machine(), Regs_);
    attribute = static_cast<uint8_t>(Regs_.CX & 0xFF);
    error = Unit_Error(Attribute_Codes, Regs_.Error);
}

void FILHAN::Delete_File(LString_Ref name, uint16_t& error) {
    Name_To_Buffer(name);
    Support_.Clear_Registers(Regs_);
    Regs_.AX = 0x4100;
    Regs_.DX = Name_Offset_;
    DOS_Call(Support_.Machine(), Regs_);
    error = Unit_Error(Delete_Codes, Regs_.Error);
}

}  // namespace units
