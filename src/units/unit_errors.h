#pragma once

#include <cstdint>
#include <span>

#include "platform/dos/dos_errors.h"

namespace units {

// How an operation of FILHAN or DIRECT reports a DOS error: each operation tells a few
// errors apart by codes of its own (1, 2, 3); any other DOS error n is 100 + n, and 0 is
// success.
struct Unit_Code {
    uint16_t DOS_Error;
    uint16_t Code;
};
using Unit_Codes = std::span<const Unit_Code>;

constexpr uint16_t Unit_Error(Unit_Codes codes, uint16_t dos_error) {
    if (dos_error == 0)
        return 0;
    for (const Unit_Code& c : codes) {
        if (c.DOS_Error == dos_error)
            return c.Code;
    }
    return static_cast<uint16_t>(100 + dos_error);
}

// The DOS error behind a unit's code (the first, where two share a code); 0 for success
// and for a code that stands for no DOS error.
constexpr uint16_t DOS_Error_Of(Unit_Codes codes, uint16_t unit_error) {
    if (unit_error > 100)
        return static_cast<uint16_t>(unit_error - 100);
    for (const Unit_Code& c : codes) {
        if (c.Code == unit_error)
            return c.DOS_Error;
    }
    return 0;
}

}  // namespace units
