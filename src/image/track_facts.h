#pragma once

// What a track of cells or flux tells beyond its sectors, for the reports: how it was read
// (revolutions, the drive's speed, the data rate the cells were clocked at, where the flux
// intervals gather), what it holds that the medium's layout does not expect, and what its
// image said amiss of it. A map of cells or flux (Capture_Map) gives one for each track it
// made; image-notes.md says where each comes from.

#include <cstdint>
#include <string>
#include <vector>

#include "decode/track_findings.h"
#include "decode/track_read.h"

namespace image {

// Where the flux intervals of a track gather: the middle of a peak of their histogram,
// and how many intervals lie in it. A PC floppy read at 250 kbit/s gathers at 4, 6 and 8
// microseconds (two, three and four cells of 2 us), an Apple disk at 4, 8 and 12.
struct Flux_Peak {
    double Microseconds = 0;
    uint32_t Intervals = 0;
};

struct Track_Facts {
    int Cylinder = 0;  // the track's place on the disk, as the map's geometry numbers it
    int Head = 0;
    int Image_Track = -1;  // the image's own number of the track it was read from, -1: none
    int Revolutions = 0;   // the reads of it decoded and merged (0: the image lacks it)
    double Rpm = 0;        // measured from its index times; 0 when the image keeps none
    // The data rate its cells were clocked at, from the cell the PLL followed (or the one a
    // bitstream was written with), in kbit/s: 250 for the PC floppy, 300 when a 360 rpm
    // drive read it; 0 when nothing was decoded.
    double Data_Rate_Kbps = 0;
    std::vector<Flux_Peak> Peaks;  // of flux only, the shortest interval first
    // What its reads hold against the medium's layout (Find_Track_Oddities), as found.
    std::vector<decode::Track_Finding> Oddities;
    int Oddities_Lost = 0;  // findings past those the decoder keeps
    // The sectors whose kept copy carries the deleted-data mark.
    std::vector<decode::Sector_Address> Deleted;
    // What the image said amiss of the track: a stream position that disagrees with the
    // bytes before it, flux that runs past the file's end, a track the image lacks.
    std::vector<std::string> Faults;
};

}  // namespace image
