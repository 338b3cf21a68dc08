#pragma once

// KryoFlux stream files as DTC writes them (trackCC.H.raw): a KFInfo block that names the
// clocks, StreamInfo blocks along the stream, an Index block at each revolution's start,
// the flux in the codes of one, two and three bytes with overflows, the StreamEnd and the
// end of the file; with the damage a reader must report made on demand.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "disk_tracks.h"
#include "image/kryoflux_stream.h"

namespace encoders {

// DTC's sample clock, to which the flux's ticks must be (Flux_Options::Tick_Ns = 1e9 / it).
using image::Kryoflux_Sample_Hz;

struct Stream_Options {
    double Sample_Hz = Kryoflux_Sample_Hz;  // what KFInfo's sck= says
    bool Info = true;                       // without it, the usual clock is to be taken
    // From this byte of the stream on, the blocks' positions count this many bytes more than
    // the file holds (bytes lost between the board and the file).
    uint32_t Lost_After = UINT32_MAX, Lost_Bytes = 0;
    uint32_t End_Result = 0;  // StreamEnd's result: 1 a buffering problem, 2 no index
    // Flux read before the first index pulse (the last part of a revolution), as DTC's are.
    bool Leading_Flux = true;
    // A run of overflow codes this long before the stream's end (flux that never ends).
    uint32_t Overflows = 0;
};

// The stream of one track's revolutions, an index pulse at the start of each and after the
// last.
std::vector<uint8_t> Write_Stream(const Track_Flux& track, const Stream_Options& options = {});

// The set of streams of the tracks, by the name DTC gives each: trackCC.H.raw.
std::map<std::string, std::vector<uint8_t>> Write_Stream_Set(const std::vector<Track_Flux>& tracks,
                                                             const Stream_Options& options = {});

}  // namespace encoders
