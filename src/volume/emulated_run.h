#pragma once

#include "platform/disk/disk_source.h"
#include "platform/dos/host_files.h"
#include "platform/machine.h"
#include "platform/screen/console.h"
#include "units/units.h"
#include "volume/volume.h"

namespace volume {

// What one run is made of outside the emulated PC: the host files that DOS serves, where
// typed lines come from, where the screen is shown (nowhere for the scripted commands),
// and the disks in drives A and B (none, or sources that the caller keeps).
struct Run_Parts {
    platform::Host_Files& Files;
    platform::Line_Source& Input;
    platform::Renderer* Renderer = nullptr;
    // Standard input and output are one terminal, which echoes typed lines itself.
    bool Terminal_Echoes = false;
    platform::Disk_Source* Drive_A = nullptr;
    platform::Disk_Source* Drive_B = nullptr;
};

// One emulated run, assembled in one way for the menu program, the scripted commands, the
// tests, the fuzz targets and the benchmarks: the machine over its parts, the service
// units initialised in their order, and the volume with its buffers in the data segment.
class Emulated_Run {
  public:
    explicit Emulated_Run(const Run_Parts& parts);
    // The buffers are placed in the data segment by address, so a run stays where it is.
    Emulated_Run(const Emulated_Run&) = delete;
    Emulated_Run& operator=(const Emulated_Run&) = delete;

    // Puts a disk in drive 0 (A) or 1 (B); nullptr empties the drive. Not owned.
    void Insert(int drive, platform::Disk_Source* disk) { Machine.Disk.Bind(drive, disk); }

    platform::Machine Machine;
    units::Units Units;
    volume::Volume Volume;
};

}  // namespace volume
