#pragma once

// What a reader of flux or bitstream images gives for one track: its revolutions as the
// image holds them (flux intervals, or the cells of a bitstream), for Capture_Map to decode.
// Every reader (SCP, KryoFlux, HFE, WOZ, A2R) is a Track_Source; flux-formats-notes.md has
// their facts.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace image {

// How a medium's tracks are written, and so which decoder reads them.
enum class Track_Encoding : uint8_t {
    Mfm,  // IBM MFM: the PC floppy
    Gcr,  // Apple II GCR 6-and-2
};

// One revolution of a track: flux (16-bit big-endian intervals as SCP keeps them, or
// 32-bit ones) or a bitstream (its cells, the first in the most significant bit).
struct Revolution {
    std::span<const uint8_t> Flux_16;
    std::span<const uint32_t> Flux_32;
    std::span<const uint8_t> Bits;
    uint32_t Bit_Count = 0;
    uint64_t Index_Ns = 0;  // from index to index, 0 when the image does not say
};

struct Track_Capture {
    // The length of a flux interval's tick, or of a bitstream's cell, in nanoseconds.
    double Tick_Ns = 0;
    double Cell_Ns = 0;
    // A bitstream goes round: its cell after the last is the first again.
    bool Circular = false;
    std::vector<Revolution> Revolutions;  // the first read first
    int Image_Track = -1;                 // the image's own number of the track
    // What the image says amiss of the track, in words ("its stream position ...").
    std::vector<std::string> Faults;
    // Where a reader keeps what its revolutions point at when the image's own bytes will
    // not do (a stream's intervals, a bitstream put in the order the decoders read).
    std::vector<uint32_t> Interval_Store;
    std::vector<uint8_t> Byte_Store;
};

// A flux or bitstream image's tracks, by the image's own cylinder and head.
class Track_Source {
  public:
    virtual ~Track_Source() = default;
    // The cylinders it holds tracks of (the highest with one, plus one) and its heads.
    virtual int Cylinders() const = 0;
    virtual int Heads() const = 0;
    // The track's revolutions into capture, which starts empty; a track the image lacks
    // stays without revolutions (and may say why in Faults).
    virtual void Capture(int cylinder, int head, Track_Capture& capture) = 0;
};

}  // namespace image
