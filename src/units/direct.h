#pragma once

#include <cstdint>

#include "units/lstring.h"
#include "units/suputl.h"
#include "units/unit_errors.h"

namespace units {

// DIRECT, the directory unit: the current drive and directory, and whether a file exists.
class DIRECT {
  public:
    // Each operation's codes for the DOS errors it tells apart. Get_Path has two codes
    // of its own besides: 2, a path too long for the output, and 100, no terminating zero.
    static constexpr Unit_Code Get_Path_Codes[] = {
        {platform::DOS_Error::Invalid_Drive, 1},
    };
    static constexpr Unit_Code Find_File_Codes[] = {
        {platform::DOS_Error::No_More_Files, 1},
        {platform::DOS_Error::File_Not_Found, 2},
    };

    explicit DIRECT(SUPUTL& support) : Support_(support) {}

    void Initialise();

    // 47h (and 19h for drive 0). 0; 1 invalid drive; 2 path would not fit; 100 no
    // terminating zero; 100 + n other. path unchanged on failure.
    void Get_Path(uint8_t drive, LString_Out path, uint16_t& error);

    // 2Fh, 1Ah, 4Eh, 1Ah. 0; 2 file not found; 1 no more files; 100 + n other. Outputs
    // written only on success. size_high, size_low: the size's two words.
    void Find_File(LString_Ref name, uint8_t attributes, uint8_t& attribute, uint16_t& time,
                   uint16_t& date, uint16_t& size_high, uint16_t& size_low, LString<12>& found_name,
                   uint16_t& error);

  private:
    SUPUTL& Support_;
    bool Initialised_ = false;
    Registers Regs_;
    uint8_t Name_Buffer_[256] = {};
    uint8_t Path_Buffer_[64] = {};
    uint16_t Name_Offset_ = 0;
    uint16_t Path_Offset_ = 0;
};

}  // namespace units
