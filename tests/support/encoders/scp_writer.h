#pragma once

// SuperCard Pro flux images as the tools write them, with the quirks and the damage a reader
// must take on demand: tables that end early, single-sided files old and new, a first
// revolution not cued at the index, checksums wrong, files cut short.

#include <cstdint>
#include <vector>

#include "disk_tracks.h"

namespace encoders {

struct Scp_Options {
    uint8_t Disk_Type = 0x80;     // "other", as greaseweazle writes by default
    uint8_t Flags = 0x01 | 0x02;  // index-cued, 96 tpi
    uint8_t Heads = 0;            // 0 both, 1 side 0 only, 2 side 1 only
    uint8_t Resolution = 0;       // a tick is 25 ns x (Resolution + 1)
    // A single-sided file of old: its tracks numbered by cylinder alone.
    bool Legacy_Numbers = false;
    // The table ends after this many entries, the first track right after it.
    int Table_Entries = 168;
    // Revolutions that are read before the first index (not cued), prepended to each track.
    bool Partial_First = false;
    bool Wrong_Checksum = false;
};

// The tracks' flux (in ticks of the resolution's) as an SCP file; each track's number is
// 2 x cylinder + head unless Legacy_Numbers. The index time of a revolution is the sum of
// its intervals.
std::vector<uint8_t> Write_Scp(const std::vector<Track_Flux>& tracks,
                               const Scp_Options& options = {});

}  // namespace encoders
