// NIB images: an Apple II 5.25" disk as the nibbles its drive latched, 35 tracks of 6656
// each, decoded a track at a time by the GCR decoder when one of its sectors is first read.
// Facts: image-formats-notes.md ("NIB").

#include <memory>

#include "decode/pll.h"
#include "image/capture_map.h"
#include "image/image_readers.h"

namespace image::images {

namespace {

// A track's nibbles are its cells with the sync nibbles' zero bits dropped, each nibble 8
// cells from its high bit on: the GCR decoder latches them as it latches a drive's, and the
// track goes round, its end followed by its start.
class Nib_Source : public Track_Source {
  public:
    explicit Nib_Source(std::vector<uint8_t> bytes) : Bytes_(std::move(bytes)) {}

    int Cylinders() const override { return Apple_525_Medium.Cylinders; }
    int Heads() const override { return 1; }

    void Capture(int cylinder, int head, Track_Capture& capture) override {
        if (head != 0 || cylinder < 0 || cylinder >= Cylinders())
            return;
        capture.Image_Track = cylinder;
        capture.Circular = true;
        capture.Cell_Ns = decode::Gcr_Cell_Ns;
        Revolution r;
        r.Bits = std::span<const uint8_t>(Bytes_).subspan(
            static_cast<std::size_t>(cylinder) * Nib_Track_Bytes, Nib_Track_Bytes);
        r.Bit_Count = Nib_Track_Bytes * 8;
        capture.Revolutions.push_back(r);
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
                {},
                {}};
    }
    // A NIB file may be a raw volume as well: its bytes stay where they are for that reading.
    return {std::make_unique<Capture_Map>(Apple_525_Medium, Track_Encoding::Gcr,
                                          std::make_unique<Nib_Source>(file.Content), 1),
            {},
            {},
            {}};
}

}  // namespace image::images
