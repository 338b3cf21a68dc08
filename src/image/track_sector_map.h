#pragma once

// A sector map whose tracks are made the first time one of their sectors is asked for, and
// kept: what a reader of cells or flux builds on, decoding a track (every revolution of it,
// merged) only when the volume's reads reach it, so that a sound disk's listing decodes the
// tracks of its directory and little else.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "decode/merge.h"
#include "decode/track_read.h"
#include "image/sector_map.h"

namespace image {

class Track_Sector_Map : public Sector_Map {
  public:
    explicit Track_Sector_Map(const Medium_Geometry& geometry);

    Medium_Geometry Geometry() const final { return Geometry_; }
    // The sector as its track holds it. One the track lacks is Missing: Sector_Not_Found when
    // the track holds other sectors, Address_Mark_Not_Found when it holds none, as a
    // controller tells them apart.
    Sector_Record Read(const Sector_Address& at, std::span<uint8_t> buffer) final;

    // How many tracks have been made so far.
    int Tracks_Made() const { return Tracks_Made_; }
    // The facts Make_Track gave the track, once it was made.
    const Track_Facts* Facts_Of_Track(int cylinder, int head) const final;

  protected:
    // One sector of a track as it was found: its address, how it was read, and where its
    // bytes (Record.Bytes of them) lie in the track's bytes.
    struct Found_Sector {
        Sector_Address At;
        Sector_Record Record;
        std::size_t Offset = 0;
    };
    struct Track {
        std::vector<Found_Sector> Sectors;
        std::vector<uint8_t> Bytes;
        uint8_t Reads = 1;  // the reads (revolutions) of it made
        Track_Facts Facts;  // its place is filled in before Make_Track is called
    };
    // Makes the track of cylinder and head, which starts empty: a track with nothing on it
    // (or none in the image) stays so. Called once for each track asked for.
    virtual void Make_Track(int cylinder, int head, Track& track) = 0;

    // The track as the merge of decoded reads of it (its revolutions, its captures) gives
    // it: each sector by the address its ID names (so one that names another track is not
    // found on this one, as a controller does not find it), its record as the merge found
    // it, its bytes the copy kept.
    static void Keep_Merged(const decode::Merged_Track& merged,
                            std::span<const decode::Track_Read> reads, Track& track);

  private:
    struct Kept {
        bool Made = false;
        Track Held;
    };

    Medium_Geometry Geometry_;
    std::vector<Kept> Tracks_;
    int Tracks_Made_ = 0;
};

}  // namespace image
