#pragma once

// The DOS output file of one conversion, shared by the TEXT and the data file converters:
// its creation, the messages on the screen, and what happens when it cannot be finished.
// Internal to this module.

#include <string_view>

#include "units/lstring.h"
#include "volume/volume.h"

namespace convert {

// Row and column of the converters' one-line messages, under the dialogue's questions.
inline constexpr uint8_t Message_Row = 12;
inline constexpr uint8_t Message_Column = 18;

// A one-line message at the converters' place; the dialogue waits for the return key.
void Report(volume::Volume& v, std::string_view text);

// A new conversion: nothing reported or failed yet.
void Begin_Conversion(volume::Volume& v);

// Creates the file into Out_Handle; a failure is reported and gives false.
bool Create_Output(volume::Volume& v, units::LString_Ref dos_name);

// Closes the file. When a write was lost on the way, the file is incomplete: it is removed
// and the loss reported.
void Finish_Output(volume::Volume& v, units::LString_Ref dos_name);

// Closes and removes the file after a conversion that cannot go on.
void Remove_Output(volume::Volume& v, units::LString_Ref dos_name);

// Runs a conversion body; on the fatal stop the incomplete file is removed before the stop
// goes on to end the program.
template <typename Body>
void Run_Removing_On_Stop(volume::Volume& v, units::LString_Ref dos_name, Body body) {
    try {
        body();
    } catch (const volume::Fatal_Stop&) {
        Remove_Output(v, dos_name);
        throw;
    }
}

}  // namespace convert
