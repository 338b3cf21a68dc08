#pragma once

#include "platform/machine.h"
#include "units/direct.h"
#include "units/filhan.h"
#include "units/screen.h"
#include "units/suputl.h"

namespace units {

// The four service units of one run, over one machine.
struct Units {
    explicit Units(platform::Machine& machine)
        : Machine(machine), Suputl(machine), Filhan(Suputl), Direct(Suputl), Screen(machine) {}

    // In the order SUPUTL, FILHAN, DIRECT, SCREEN; each runs once.
    void Initialise() {
        Suputl.Initialise();
        Filhan.Initialise();
        Direct.Initialise();
        Screen.Initialise();
    }

    platform::Machine& Machine;
    SUPUTL Suputl;
    FILHAN Filhan;
    DIRECT Direct;
    SCREEN Screen;
};

}  // namespace units
