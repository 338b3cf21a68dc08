// WOZ bitstream images of Apple II disks (versions 1 and 2, and 2.1's flux tracks): the
// header and its CRC-32, the chunks INFO, TMAP, TRKS and FLUX, each whole track's bits read
// round as the disk turns. Its facts and where they come from: flux-formats-notes.md
// ("WOZ").
#include <zlib.h>

#include <array>

#include "decode/pll.h"
#include "image/capture_map.h"
#include "image/file_bytes.h"
#include "image/image_readers.h"

namespace image::images {

namespace {

constexpr std::size_t Woz_Header_Bytes = 12;
constexpr int Quarter_Tracks = 160;
constexpr std::size_t Track_Record_1 = 6656;  // WOZ 1: the bits, then their counts
constexpr std::size_t Bits_Bytes_1 = 6646;
constexpr int Most_Tracks = 40;
constexpr double Tick_Ns = 125;  // of optimal bit timing and of flux

struct Woz_Chunks {
    std::span<const uint8_t> Info, Tmap, Trks, Flux;
    bool Cut = false;  // a chunk runs past the end of the file
};

Woz_Chunks Chunks_Of(std::span<const uint8_t> file) {
    Woz_Chunks chunks;
    for (std::size_t at = Woz_Header_Bytes; at + 8 <= file.size();) {
        uint64_t size = Le_32(file, at + 4);
        if (!Within(file, at + 8, size)) {
            chunks.Cut = true;
            size = file.size() - at - 8;
        }
        const auto data = file.subspan(at + 8, static_cast<std::size_t>(size));
        if (Bytes_Are(file, at, "INFO"))
            chunks.Info = data;
        else if (Bytes_Are(file, at, "TMAP"))
            chunks.Tmap = data;
        else if (Bytes_Are(file, at, "TRKS"))
            chunks.Trks = data;
        else if (Bytes_Are(file, at, "FLUX"))
            chunks.Flux = data;
        at += 8 + static_cast<std::size_t>(size);
    }
    return chunks;
}

class Woz_Source : public Track_Source {
  public:
    Woz_Source(std::vector<uint8_t> file, int version, const Woz_Chunks& chunks, double cell_ns)
        : File_(std::move(file)), Version_(version), Chunks_(chunks), Cell_Ns_(cell_ns) {
        for (int t = 0; t < Most_Tracks; ++t) {
            if (Entry_Of(Chunks_.Tmap, t) >= 0 || Entry_Of(Chunks_.Flux, t) >= 0)
                Cylinders_ = t + 1;
        }
    }

    int Cylinders() const override { return Cylinders_; }
    int Heads() const override { return 1; }

    void Capture(int track, int head, Track_Capture& capture) override {
        if (head != 0 || track < 0 || track >= Most_Tracks)
            return;
        if (const int flux = Entry_Of(Chunks_.Flux, track); flux >= 0 && Version_ >= 2) {
            capture.Image_Track = track;
            Capture_Flux(flux, capture);
            return;
        }
        const int entry = Entry_Of(Chunks_.Tmap, track);
        if (entry < 0)
            return;
        capture.Image_Track = track;
        capture.Cell_Ns = Cell_Ns_;
        capture.Circular = true;
        std::span<const uint8_t> bits;
        uint64_t bit_count = 0;
        if (Version_ == 1) {
            const std::size_t at = static_cast<std::size_t>(entry) * Track_Record_1;
            if (!Within(Chunks_.Trks, at, Track_Record_1)) {
                capture.Faults.push_back("its record lies past the end of the TRKS chunk");
                return;
            }
            bits = Chunks_.Trks.subspan(at, Bits_Bytes_1);
            bit_count = Le_16(Chunks_.Trks, at + Bits_Bytes_1 + 2);
        } else {
            const std::span<const uint8_t> data = Track_Data(entry, capture, bit_count);
            bits = data;
        }
        if (bit_count > uint64_t{bits.size()} * 8) {
            capture.Faults.push_back("its " + std::to_string(bit_count) + " bits do not fit in " +
                                     std::to_string(bits.size()) +
                                     " bytes: read as far as they go");
            bit_count = uint64_t{bits.size()} * 8;
        }
        if (bit_count == 0) {
            if (capture.Faults.empty())
                capture.Faults.push_back("its bitstream is empty");
            return;
        }
        Revolution r;
        r.Bits = bits;
        r.Bit_Count = static_cast<uint32_t>(bit_count);
        capture.Revolutions.push_back(r);
    }

  private:
    // The TRKS entry of whole track t in a map of quarter tracks (TMAP or FLUX): its own
    // quarter track, or one beside it; -1 for none.
    int Entry_Of(std::span<const uint8_t> map, int t) const {
        if (map.size() < Quarter_Tracks)
            return -1;
        for (const int q : {4 * t, 4 * t + 1, 4 * t - 1}) {
            if (q >= 0 && q < Quarter_Tracks && map[static_cast<std::size_t>(q)] != 0xFF)
                return map[static_cast<std::size_t>(q)];
        }
        return -1;
    }

    // A WOZ 2 track's bytes, from its TRKS entry: they lie in blocks of the whole file.
    std::span<const uint8_t> Track_Data(int entry, Track_Capture& capture, uint64_t& count) {
        const std::size_t at = static_cast<std::size_t>(entry) * 8;
        if (!Within(Chunks_.Trks, at, 8)) {
            capture.Faults.push_back("its TRKS entry lies past the end of the chunk");
            return {};
        }
        const std::span<const uint8_t> file(File_);
        const uint64_t start = uint64_t{Le_16(Chunks_.Trks, at)} * 512;
        uint64_t bytes = uint64_t{Le_16(Chunks_.Trks, at + 2)} * 512;
        count = Le_32(Chunks_.Trks, at + 4);
        if (!Within(file, start, bytes)) {
            capture.Faults.push_back("its blocks run past the end of the file");
            bytes = start < file.size() ? file.size() - start : 0;
        }
        return file.subspan(static_cast<std::size_t>(std::min<uint64_t>(start, file.size())),
                            static_cast<std::size_t>(bytes));
    }

    // A flux track: bytes of 125 ns ticks, 255 adding itself to the next.
    void Capture_Flux(int entry, Track_Capture& capture) {
        uint64_t count = 0;
        std::span<const uint8_t> data = Track_Data(entry, capture, count);
        if (count > data.size()) {
            capture.Faults.push_back("its " + std::to_string(count) +
                                     " bytes of flux do not fit in its blocks: read as far as "
                                     "they go");
        }
        data = data.first(static_cast<std::size_t>(std::min<uint64_t>(count, data.size())));
        capture.Tick_Ns = Tick_Ns;
        uint64_t ticks = 0, total = 0;
        for (const uint8_t b : data) {
            ticks += b;
            if (b == 255)
                continue;
            capture.Interval_Store.push_back(
                static_cast<uint32_t>(std::min<uint64_t>(ticks, UINT32_MAX)));
            total += ticks;
            ticks = 0;
        }
        if (capture.Interval_Store.empty()) {
            capture.Faults.push_back("its flux track is empty");
            return;
        }
        Revolution r;
        r.Flux_32 = capture.Interval_Store;
        r.Index_Ns = static_cast<uint64_t>(static_cast<double>(total) * Tick_Ns);
        capture.Revolutions.push_back(r);
    }

    std::vector<uint8_t> File_;
    int Version_;
    Woz_Chunks Chunks_;  // spans into File_, which never moves
    double Cell_Ns_;
    int Cylinders_ = 0;
};

}  // namespace

Sectors_Result Open_Woz(const Format_Row& row, const Format_File& file) {
    const std::string& name = file.Name;
    const std::span<const uint8_t> bytes(file.Content);
    const std::string what = name + ": " + row.Description;
    if (file.Size > file.Content.size())
        return No_Sectors(what + " larger than any of an Apple disk; not read");
    const int version = Bytes_Are(bytes, 0, "WOZ1\xFF\n\r\n")   ? 1
                        : Bytes_Are(bytes, 0, "WOZ2\xFF\n\r\n") ? 2
                                                                : 0;
    if (version == 0)
        return No_Sectors(name + ": expected " + row.Description +
                          ", but it lacks the signature WOZ1 or WOZ2");
    if (bytes.size() < Woz_Header_Bytes)
        return No_Sectors(what + " cut short within its header");
    Sectors_Result result;
    const uint32_t stored = Le_32(bytes, 8);
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes.data() + Woz_Header_Bytes,
                                    static_cast<uInt>(bytes.size() - Woz_Header_Bytes)));
    if (stored != 0 && stored != crc) {
        result.Notes.push_back(Checksum_Note("its CRC-32 is", stored, "its bytes give", crc));
    }
    std::vector<uint8_t>& content = file.Content;
    const Woz_Chunks chunks = Chunks_Of(content);
    if (chunks.Cut)
        result.Notes.push_back("cut short: its last chunk runs past its end");
    if (chunks.Info.size() < 2 || chunks.Tmap.size() < Quarter_Tracks || chunks.Trks.empty()) {
        return No_Sectors(what + " that lacks its " +
                          (chunks.Info.size() < 2                ? "INFO"
                           : chunks.Tmap.size() < Quarter_Tracks ? "TMAP"
                                                                 : "TRKS") +
                          " chunk");
    }
    if (chunks.Info[1] == 2)
        return No_Sectors(what +
                          " of a 3.5-inch disk, which psconv does not read (only 5.25-inch disks)");
    if (chunks.Info[1] != 1) {
        return No_Sectors(what + " of a disk of type " + std::to_string(chunks.Info[1]) +
                          ", which psconv does not know (1 is a 5.25-inch disk)");
    }
    // WOZ 2 says which boot sector the disk has; 2 is a 13-sector disk's alone.
    if (version == 2 && chunks.Info.size() > 39 && chunks.Info[38] == 2) {
        return No_Sectors(what +
                          ": a 13-sector Apple II disk (DOS 3.2 and older, 5-and-3 "
                          "encoding), which psconv does not read");
    }
    double cell_ns = decode::Gcr_Cell_Ns;
    if (version == 2 && chunks.Info.size() > 39 && chunks.Info[39] != 0)
        cell_ns = chunks.Info[39] * Tick_Ns;
    // The chunks point into the content's bytes, which a move of it leaves where they are.
    auto source = std::make_unique<Woz_Source>(std::move(content), version, chunks, cell_ns);
    if (source->Cylinders() == 0)
        return No_Sectors(what + " that holds no track");
    Capture_Result capture = Open_Capture(std::move(source), Track_Encoding::Gcr);
    if (!capture.Map)
        return No_Sectors(what + ": " + capture.Error);
    result.Map = std::move(capture.Map);
    return result;
}

}  // namespace image::images
