#pragma once

#include <cstdint>

#include "volume/volume.h"

namespace convert {

enum class Field_Kind : uint8_t {
    Field_Narrow = 0,
    Field_Copy = 1,
    Field_Unpack_Six = 2,
    Field_Table = 3,
    Field_Unpack_Four = 4,
    Field_Zero = 5,
    Field_Text = 6,
};

// Moves one run of the source stream to the output stream, converted by kind.
void Convert_Field(volume::Volume& v, int16_t len, Field_Kind kind);

}  // namespace convert
