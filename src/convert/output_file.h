#pragma once

// The DOS output file of one conversion, shared by the TEXT and the data file converters:
// its creation, what happens when it cannot be finished, and the outcome they record.
// Internal to this module.

#include "units/lstring.h"
#include "volume/volume.h"

namespace convert {

// A new conversion: nothing reported or failed yet.
void Begin_Conversion(volume::Volume& v);

// Records a refusal, before anything is created, and shows it.
void Refuse(volume::Volume& v, volume::Refusal why);

// Creates the file into Out_Handle; a failure is recorded and shown, and gives false.
bool Create_Output(volume::Volume& v, units::LString_Ref dos_name);

// Closes the file, which gives it its name. When a write was lost on the way, the file is
// incomplete: it is removed and the loss shown; so is a close that fails.
void Finish_Output(volume::Volume& v, units::LString_Ref dos_name);

// Runs a conversion body. On the fatal stop the incomplete file is removed and the stop
// recorded, then passed on to the caller.
template <typename Body>
void Run_Removing_On_Stop(volume::Volume& v, units::LString_Ref dos_name, Body body);

// Removes the file, then closes it; whether the removal worked goes into the outcome.
void Remove_Output(volume::Volume& v, units::LString_Ref dos_name);

template <typename Body>
void Run_Removing_On_Stop(volume::Volume& v, units::LString_Ref dos_name, Body body) {
    try {
        body();
    } catch (const volume::Fatal_Stop&) {
        Remove_Output(v, dos_name);
        v.Conversion.Outcome.Result = volume::Conversion_Result::Source_Too_Short;
        throw;
    }
}

}  // namespace convert
