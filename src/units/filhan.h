#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "units/suputl.h"
#include "units/unit_errors.h"

namespace units {

// FILHAN, the file-handle unit: create, write, close, attributes and delete of DOS files.
// Each operation is one DOS call on the unit's register record and maps the DOS outcome
// through its own table; 100 + n stands for any other DOS error n.
class FILHAN {
  public:
    // Each operation's codes for the DOS errors it tells apart.
    static constexpr Unit_Code Create_Codes[] = {
        {platform::DOS_Error::Path_Not_Found, 1},
        {platform::DOS_Error::Too_Many_Open_Files, 2},
        {platform::DOS_Error::Access_Denied, 3},
    };
    static constexpr Unit_Code Write_Codes[] = {
        {platform::DOS_Error::Access_Denied, 1},
        {platform::DOS_Error::Invalid_Handle, 2},
    };
    static constexpr Unit_Code Close_Codes[] = {
        {platform::DOS_Error::Invalid_Handle, 1},
    };
    static constexpr Unit_Code Attribute_Codes[] = {
        {platform::DOS_Error::File_Not_Found, 1},
        {platform::DOS_Error::Path_Not_Found, 1},
        {platform::DOS_Error::Access_Denied, 2},
    };
    static constexpr Unit_Code Delete_Codes[] = {
        {platform::DOS_Error::File_Not_Found, 1},
        {platform::DOS_Error::Access_Denied, 2},
    };

    explicit FILHAN(SUPUTL& support) : Support_(support) {}

    // Once only; initialises SUPUTL and links the name buffer into the data segment.
    void Initialise();

    // 3Ch. 0; 1 path not found; 2 too many open files; 3 access denied. handle set on success only.
    void Create_File(LString_Ref name, uint8_t attribute, uint16_t& handle, uint16_t& error);
    // 40h. buffer is segment:offset. written := 0, then AX on success. 0; 1 access denied; 2
    // invalid handle.
    void Write_File(uint16_t handle, uint16_t buffer_segment, uint16_t buffer_offset,
                    uint16_t count, uint16_t& written, uint16_t& error);
    // 3Eh. 0; 1 invalid handle.
    void Close_File(uint16_t handle, uint16_t& error);
    // 43h. set false reads, true changes. attribute := low byte of CX as DOS leaves it.
    // 0; 1 file or path not found; 2 access denied.
    void Change_Attributes(LString_Ref name, bool set, uint8_t& attribute, uint16_t& error);
    // 41h. 0; 1 file not found; 2 access denied.
    void Delete_File(LString_Ref name, uint16_t& error);

  private:
    void Name_To_Buffer(LString_Ref name);
    SUPUTL& Support_;
    bool Initialised_ = false;
    Registers Regs_;
    uint8_t Name_Buffer_[256] = {};
    uint16_t Name_Offset_ = 0;
};

}  // namespace units
