#pragma once

// The sectors of a flux or bitstream image: a Track_Sector_Map whose tracks its source
// captures (every revolution of the track) and the decoders read, merge and look over the
// first time one of their sectors is asked for. What every flux and bitstream reader opens
// to; flux-formats-notes.md says how the medium and its cells are chosen.

#include <memory>
#include <optional>
#include <string>

#include "decode/merge.h"
#include "decode/track_findings.h"
#include "decode/track_read.h"
#include "image/track_capture.h"
#include "image/track_sector_map.h"

namespace image {

class Capture_Map : public Track_Sector_Map {
  public:
    // The medium's cylinder c lies on the source's cylinder c * Step (2 for a 40-track disk
    // read in an 80-track drive without double stepping).
    Capture_Map(const Medium_Geometry& geometry, Track_Encoding encoding,
                std::unique_ptr<Track_Source> source, int step);

    Track_Encoding Encoding() const { return Encoding_; }
    int Step() const { return Step_; }

  protected:
    void Make_Track(int cylinder, int head, Track& track) override;

  private:
    Track_Encoding Encoding_;
    std::unique_ptr<Track_Source> Source_;
    int Step_;
    // The decoding's work, kept from track to track: nothing in it grows with the flux.
    std::unique_ptr<decode::Track_Read[]> Reads_;
    std::unique_ptr<uint8_t[]> Cells_;
    decode::Merged_Track Merged_;
    decode::Track_Findings Findings_;
};

// The step from one of the medium's cylinders to the next in an image of this many: 2 when
// it holds more than a 40-track disk's (and the few a drive steps past), as one read on
// every track of an 80-track drive does.
int Step_For_Cylinders(int cylinders);

// The sectors of the source's disk, or one line (after the image's name) that says why there
// are none. The encoding is the image's own word when it gives one (a WOZ file is an Apple
// disk's), else the one its first tracks decode in; the medium follows from it. The first
// track is made to look at (the directory lies on it): when it holds no sector, a few more
// are, and a disk on which none holds one is refused, by name when it is a 13-sector Apple
// disk.
struct Capture_Result {
    std::unique_ptr<Capture_Map> Map;
    std::string Error;
};
Capture_Result Open_Capture(std::unique_ptr<Track_Source> source,
                            std::optional<Track_Encoding> encoding);

}  // namespace image
