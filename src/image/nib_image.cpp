// NIB images: an Apple II 5.25" disk as the nibbles its drive latched, 35 tracks of 6656
// each, decoded a track at a time by the GCR decoder when one of its sectors is first read.
// Facts: image-formats-notes.md ("NIB").

#include <memory>

#include "decode/gcr.h"
#include "image/image_readers.h"
#include "image/track_sector_map.h"

namespace image::images {

namespace {

class Nib_Tracks : public Track_Sector_Map {
  public:
    explicit Nib_Tracks(std::vector<uint8_t> bytes)
        : Track_Sector_Map(Apple_525_Medium), Bytes_(std::move(bytes)) {}

  protected:
    // A track's nibbles are its cells with the sync nibbles' zero bits dropped, each nibble
    // 8 cells from its high bit on: the GCR decoder latches them as it latches a drive's, and
    // the track goes round, its end followed by its start.
    void Make_Track(int cylinder, int, Track& track) override {
        const std::span<const uint8_t> nibbles = std::span<const uint8_t>(Bytes_).subspan(
            static_cast<std::size_t>(cylinder) * Nib_Track_Bytes, Nib_Track_Bytes);
        const decode::Bitstream bits{nibbles, Nib_Track_Bytes * 8, true};
        const auto read = std::make_unique<decode::Track_Read>();
        decode::Decode_Gcr(bits, *read);
        Keep_Reads({read.get(), 1}, track);
    }

  private:
    std::vector<uint8_t> Bytes_;
};

}  // namespace

Sectors_Result Open_Nib(const Format_Row& row, const Format_File& file) {
    if (file.Size != Nib_Image_Bytes) {
        return {nullptr,
                file.Name + ": " + std::string(row.Called) +
                    " nibbles of an Apple disk are 35 tracks of " +
                    std::to_string(Nib_Track_Bytes) + " bytes (" + std::to_string(Nib_Image_Bytes) +
                    "), but these are " + std::to_string(file.Size),
                {}};
    }
    return {std::make_unique<Nib_Tracks>(file.Content), {}, {}};
}

}  // namespace image::images
