#pragma once

// Whole disks as the encoders write them: every track of a PC floppy as flux of several
// revolutions, and every track of an Apple II 16-sector disk as GCR bits (or as flux), from
// a sector image, with damage made on demand track by track. What the container writers
// (SCP, KryoFlux, HFE, WOZ) then keep.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "cells.h"
#include "flux_synth.h"
#include "gcr_encoder.h"
#include "mfm_encoder.h"

namespace encoders {

// One track's flux: each revolution's intervals in ticks, with where it lies on the disk.
struct Track_Flux {
    int Cylinder = 0, Head = 0;
    std::vector<std::vector<uint32_t>> Revolutions;
};

struct Disk_Flux_Options {
    Flux_Options Flux{};
    int Revolutions = 3;
    int Cylinders = 40;  // of a PC floppy, those from 0 written (fewer make a test quicker)
    // Changes a PC floppy's track before it is written (weak sectors, missing ids, ...).
    std::function<void(int cylinder, int head, Mfm_Track&)> Damage{};
};

// The 2 x 40 tracks of a PC floppy whose raw image (alternating order) is given, cylinder by
// cylinder, side 0 then side 1; each track's jitter is seeded from its place.
std::vector<Track_Flux> Pc_Floppy_Flux(std::span<const uint8_t> raw,
                                       const Disk_Flux_Options& options = {});

// The 35 tracks of an Apple II 16-sector disk whose image in DOS 3.3 order is given (each
// sector of it put where the image layer's DOS 3.3 order says its physical sector lies), the
// physical sectors 0 to 15 in turn round each track.
std::vector<Cells> Apple_Disk_Bits(std::span<const uint8_t> dos_order,
                                   const std::function<void(int track, Gcr_Track&)>& damage = {});

// Those tracks as the flux of revolutions read one after another (4 us cells).
std::vector<Track_Flux> Flux_Of_Bits(const std::vector<Cells>& tracks,
                                     const Disk_Flux_Options& options);

}  // namespace encoders
