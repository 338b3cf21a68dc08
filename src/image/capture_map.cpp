// A flux or bitstream image's tracks decoded into sectors: the PLL over each revolution's
// flux (or a bitstream's cells as they are), the MFM or GCR decoder, the merge of the
// revolutions, the track's oddities. The choices and why: flux-formats-notes.md.
#include "image/capture_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "decode/gcr.h"
#include "decode/mfm.h"
#include "decode/pll.h"
#include "image/flux_peaks.h"

namespace image {

namespace {

using decode::Max_Merged_Reads;

double Nominal_Cell_Ns(Track_Encoding encoding) {
    return encoding == Track_Encoding::Mfm ? decode::Mfm_Cell_Ns : decode::Gcr_Cell_Ns;
}

// The cell of a revolution that took revolution_ns: a 360 rpm drive reads a 300 rpm disk's
// cells a sixth short (decode-notes.md, "The PLL").
double Cell_For_Revolution(Track_Encoding encoding, uint64_t revolution_ns) {
    const double at_300 = decode::Mfm_Cell_For_Revolution(revolution_ns) / decode::Mfm_Cell_Ns;
    return Nominal_Cell_Ns(encoding) * at_300;
}

// The intervals the histogram of a track's flux is made of: a tenth of a PC floppy's
// revolution, enough for the peaks of a few hundred intervals that matter.
constexpr std::size_t Histogram_Intervals = 4096;

// No revolution of these disks holds more than twice the cells its buffer takes (a flux
// interval is a cell or more, noise aside): a count that runs on into the rest of a file of
// 256 MiB would otherwise cost a whole file's decoding for every track.
constexpr std::size_t Most_Per_Revolution = 2 * 8 * std::size_t{decode::Revolution_Bytes};

void Bound_Revolutions(Track_Capture& capture) {
    for (std::size_t r = 0; r < capture.Revolutions.size(); ++r) {
        Revolution& rev = capture.Revolutions[r];
        const bool bits = rev.Flux_16.empty() && rev.Flux_32.empty();
        const std::size_t held = bits ? rev.Bit_Count : rev.Flux_16.size() / 2 + rev.Flux_32.size();
        if (held <= Most_Per_Revolution)
            continue;
        rev.Flux_16 = rev.Flux_16.first(std::min(rev.Flux_16.size(), 2 * Most_Per_Revolution));
        rev.Flux_32 = rev.Flux_32.first(std::min(rev.Flux_32.size(), Most_Per_Revolution));
        rev.Bit_Count =
            static_cast<uint32_t>(std::min<std::size_t>(rev.Bit_Count, Most_Per_Revolution));
        capture.Faults.push_back("revolution " + std::to_string(r + 1) + " holds " +
                                 std::to_string(held) + (bits ? " cells" : " flux intervals") +
                                 ", more than any revolution of these disks: the first " +
                                 std::to_string(Most_Per_Revolution) + " are read");
    }
}

bool Is_Flux(const Track_Capture& capture) {
    return capture.Tick_Ns > 0;
}

// A bitstream whose cells are not the encoding's (an HFE image of an Apple disk at twice
// its rate) is read back as flux: the run of cells up to each one, in sixteenths of a cell,
// so that the PLL finds the encoding's own cells in it.
constexpr int Resample_Ticks = 16;
bool Needs_Resampling(const Track_Capture& capture, Track_Encoding encoding) {
    if (Is_Flux(capture) || !(capture.Cell_Ns > 0))
        return false;
    const double ratio = Nominal_Cell_Ns(encoding) / capture.Cell_Ns;
    return ratio > 1.5 || ratio < 0.67;
}

void Intervals_Of_Bits(const Revolution& r, std::vector<uint32_t>& intervals) {
    intervals.clear();
    uint32_t run = 0;
    const uint32_t bits = std::min<uint64_t>(r.Bit_Count, uint64_t{r.Bits.size()} * 8);
    for (uint32_t i = 0; i < bits; ++i) {
        run += Resample_Ticks;
        if ((r.Bits[i / 8] >> (7 - i % 8)) & 1) {
            intervals.push_back(run);
            run = 0;
        }
    }
}

// The revolution's length in ticks, when the image gives no index time: its flux summed.
uint64_t Ticks_Of(const Revolution& r) {
    uint64_t ticks = 0;
    for (std::size_t i = 0; i + 1 < r.Flux_16.size(); i += 2) {
        const unsigned t = unsigned{r.Flux_16[i]} << 8 | r.Flux_16[i + 1];
        ticks += t == 0 ? 65536 : t;
    }
    for (const uint32_t t : r.Flux_32)
        ticks += t;
    return ticks;
}

uint64_t Revolution_Ns(const Track_Capture& capture, const Revolution& r) {
    if (r.Index_Ns != 0 || !Is_Flux(capture))
        return r.Index_Ns;
    return static_cast<uint64_t>(static_cast<double>(Ticks_Of(r)) * capture.Tick_Ns);
}

// Decodes the capture's revolutions one after another, the PLL going on from one into the
// next as the flux does.
class Revolution_Reader {
  public:
    Revolution_Reader(const Track_Capture& capture, Track_Encoding encoding)
        : Capture_(capture), Encoding_(encoding), Resample_(Needs_Resampling(capture, encoding)) {
        const double tick = Resample_ ? capture.Cell_Ns / Resample_Ticks : capture.Tick_Ns;
        const uint64_t first =
            capture.Revolutions.empty() ? 0 : Revolution_Ns(capture, capture.Revolutions.front());
        if (Is_Flux(capture) || Resample_)
            Pll_.emplace(
                Resample_ ? Nominal_Cell_Ns(encoding) : Cell_For_Revolution(encoding, first), tick);
    }

    // False when the flux's ticks are too coarse (or too fine) for the PLL to follow.
    bool Usable() const { return !Pll_ || Pll_->Usable(); }

    // Revolution r's cells, into cells (Revolution_Bytes) when they are to be made.
    decode::Bitstream Cells(int r, uint8_t* cells) {
        const Revolution& rev = Capture_.Revolutions[static_cast<std::size_t>(r)];
        const std::span<uint8_t> room(cells, decode::Revolution_Bytes);
        if (!Pll_)
            return {rev.Bits, rev.Bit_Count, Capture_.Circular};
        decode::Cells_Read read;
        if (Resample_) {
            Intervals_Of_Bits(rev, Resampled_);
            read = Pll_->Decode(Resampled_, room);
        } else if (!rev.Flux_16.empty()) {
            read = Pll_->Decode_Big_Endian_16(rev.Flux_16, room);
        } else {
            read = Pll_->Decode(rev.Flux_32, room);
        }
        return {room, read.Cell_Count, false};
    }

    void Decode(int r, uint8_t* cells, decode::Track_Read& out) {
        const decode::Bitstream bits = Cells(r, cells);
        if (Encoding_ == Track_Encoding::Mfm)
            decode::Decode_Mfm(bits, out);
        else
            decode::Decode_Gcr(bits, out);
    }

    // The rate the cells were clocked at, in kbit/s: an MFM data bit is two cells.
    double Data_Rate_Kbps() const {
        const double cell = Pll_ ? Pll_->Cell_Ns() : Capture_.Cell_Ns;
        if (!(cell > 0))
            return 0;
        const double rate = 1e6 / cell / (Encoding_ == Track_Encoding::Mfm ? 2 : 1);
        return std::round(rate * 10) / 10;
    }

  private:
    const Track_Capture& Capture_;
    Track_Encoding Encoding_;
    bool Resample_;
    std::optional<decode::Pll> Pll_;
    std::vector<uint32_t> Resampled_;
};

decode::Track_Layout Layout_Of(Track_Encoding encoding, int cylinder, int head) {
    const auto c = static_cast<uint8_t>(cylinder);
    return encoding == Track_Encoding::Mfm ? decode::Pc_Floppy_Track(c, static_cast<uint8_t>(head))
                                           : decode::Apple_16_Sector_Track(c);
}

}  // namespace

Capture_Map::Capture_Map(const Medium_Geometry& geometry, Track_Encoding encoding,
                         std::unique_ptr<Track_Source> source, int step)
    : Track_Sector_Map(geometry),
      Encoding_(encoding),
      Source_(std::move(source)),
      Step_(step),
      // Their bytes are written before they are read: no need to clear 600 KB.
      Reads_(std::make_unique_for_overwrite<decode::Track_Read[]>(Max_Merged_Reads)),
      Cells_(std::make_unique_for_overwrite<uint8_t[]>(std::size_t{decode::Revolution_Bytes})) {}

void Capture_Map::Make_Track(int cylinder, int head, Track& track) {
    Track_Capture capture;
    Source_->Capture(cylinder * Step_, head, capture);
    Bound_Revolutions(capture);
    Track_Facts& facts = track.Facts;
    facts.Image_Track = capture.Image_Track;
    facts.Faults = std::move(capture.Faults);
    const int revolutions = static_cast<int>(capture.Revolutions.size());
    const int count = std::min(revolutions, Max_Merged_Reads);
    if (revolutions > count) {
        facts.Faults.push_back(std::to_string(revolutions) + " revolutions, of which the first " +
                               std::to_string(count) + " are read");
    }
    track.Reads = static_cast<uint8_t>(count);
    if (count == 0)
        return;

    Revolution_Reader reader(capture, Encoding_);
    if (!reader.Usable()) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "its flux is in ticks of %g ns, too coarse for these cells: not decoded",
                      capture.Tick_Ns);
        facts.Faults.push_back(text);
        track.Reads = 0;
        return;
    }
    for (int r = 0; r < count; ++r)
        reader.Decode(r, Cells_.get(), Reads_[static_cast<std::size_t>(r)]);
    const std::span<const decode::Track_Read> reads(Reads_.get(), static_cast<std::size_t>(count));
    decode::Merge_Reads(reads, Merged_);
    decode::Find_Track_Oddities(reads, Merged_, Layout_Of(Encoding_, cylinder, head), Findings_);

    facts.Revolutions = count;
    facts.Data_Rate_Kbps = reader.Data_Rate_Kbps();
    uint64_t index_ns = 0;
    int indexed = 0;
    for (int r = 0; r < count; ++r) {
        if (const uint64_t ns = capture.Revolutions[static_cast<std::size_t>(r)].Index_Ns) {
            index_ns += ns;
            ++indexed;
        }
    }
    if (indexed > 0)
        facts.Rpm = std::round(60e9 * indexed / static_cast<double>(index_ns) * 10) / 10;
    if (Is_Flux(capture)) {
        // Where the flux gathers is told by part of a revolution as well as by all of them,
        // at a small part of the cost.
        Flux_Histogram histogram(capture.Tick_Ns);
        const Revolution& first = capture.Revolutions.front();
        histogram.Add_Big_Endian_16(first.Flux_16.first(
            std::min<std::size_t>(first.Flux_16.size(), 2 * Histogram_Intervals)));
        histogram.Add(
            first.Flux_32.first(std::min<std::size_t>(first.Flux_32.size(), Histogram_Intervals)));
        facts.Peaks = histogram.Peaks();
    }
    const auto found = Findings_.All();
    facts.Oddities.assign(found.begin(), found.end());
    facts.Oddities_Lost = Findings_.Lost;

    Keep_Merged(Merged_, reads, track);
    for (const decode::Merged_Sector& m : Merged_.All()) {
        if (m.Deleted)
            facts.Deleted.push_back(m.Address);
    }
}

namespace {

// How many IDs of each encoding the first revolution of the first track found on the first
// tracks holds, to tell the encoding of an image that does not give it.
Track_Encoding Probe_Encoding(Track_Source& source) {
    auto read = std::make_unique_for_overwrite<decode::Track_Read>();
    auto cells = std::make_unique_for_overwrite<uint8_t[]>(std::size_t{decode::Revolution_Bytes});
    const int cylinders = std::min(source.Cylinders(), 4);
    for (int c = 0; c < cylinders; ++c) {
        for (int h = 0; h < source.Heads(); ++h) {
            Track_Capture capture;
            source.Capture(c, h, capture);
            Bound_Revolutions(capture);
            if (capture.Revolutions.empty())
                continue;
            int good[2] = {0, 0};
            for (const Track_Encoding encoding : {Track_Encoding::Mfm, Track_Encoding::Gcr}) {
                Revolution_Reader reader(capture, encoding);
                if (!reader.Usable())
                    continue;
                reader.Decode(0, cells.get(), *read);
                for (const decode::Sector_Read& s : read->Reads())
                    good[static_cast<int>(encoding)] += s.Id_Good;
            }
            if (good[0] + good[1] > 0)
                return good[1] > good[0] ? Track_Encoding::Gcr : Track_Encoding::Mfm;
        }
    }
    return Track_Encoding::Mfm;
}

// Whether the track holds no sector at all: a read of one finds no address mark, and its ID
// was never seen.
bool Holds_Nothing(Capture_Map& map, int cylinder, int head) {
    const Medium_Geometry g = map.Geometry();
    std::vector<uint8_t> buffer(static_cast<std::size_t>(g.Sector_Bytes));
    const Sector_Record r = map.Read({cylinder, head, g.First_Sector}, buffer);
    return r.Status == BIOS_Status::Address_Mark_Not_Found && r.Seen == 0;
}

}  // namespace

int Step_For_Cylinders(int cylinders) {
    return cylinders > 45 ? 2 : 1;
}

Capture_Result Open_Capture(std::unique_ptr<Track_Source> source,
                            std::optional<Track_Encoding> encoding) {
    // A 40-track disk read track by track in an 80-track drive holds its cylinders on every
    // other track; no disk this program reads has more than 40 (and drives step a few past).
    const int step = Step_For_Cylinders(source->Cylinders());
    const Track_Encoding chosen = encoding ? *encoding : Probe_Encoding(*source);
    Medium_Geometry geometry = chosen == Track_Encoding::Mfm ? Pc_Floppy_Medium : Apple_525_Medium;
    if (chosen == Track_Encoding::Gcr)
        geometry.Cylinders = std::clamp(source->Cylinders() / step, 35, 40);
    const std::string what =
        chosen == Track_Encoding::Mfm ? "IBM MFM sectors (a PC floppy's)" : "Apple II GCR sectors";
    auto map = std::make_unique<Capture_Map>(geometry, chosen, std::move(source), step);

    // The directory's track is read first whatever the volume: made now, it costs nothing.
    if (!Holds_Nothing(*map, 0, 0))
        return {std::move(map), {}};
    // Nothing on it: look at a few more tracks before saying so of the disk.
    const int cylinders = geometry.Cylinders;
    const int looked[] = {1, cylinders / 4, cylinders / 2, 3 * cylinders / 4, cylinders - 1};
    int tracks = 1;
    for (const int c : looked) {
        for (int h = 0; h < geometry.Heads; ++h) {
            if (map->Facts_Of_Track(c, h) != nullptr)
                continue;
            ++tracks;
            if (!Holds_Nothing(*map, c, h))
                return {std::move(map), {}};
        }
    }
    for (int c = 0; c < cylinders; ++c) {
        const Track_Facts* facts = map->Facts_Of_Track(c, 0);
        if (facts == nullptr)
            continue;
        for (const decode::Track_Finding& f : facts->Oddities) {
            if (f.Kind == decode::Finding::Thirteen_Sector)
                return {nullptr,
                        "a 13-sector Apple II disk (DOS 3.2 and older, 5-and-3 encoding), "
                        "which psconv does not read"};
        }
    }
    // What the image said amiss of the first track that has a fault is likely the cause.
    std::string cause;
    for (int c = 0; c < cylinders && cause.empty(); ++c) {
        for (int h = 0; h < geometry.Heads && cause.empty(); ++h) {
            const Track_Facts* facts = map->Facts_Of_Track(c, h);
            if (facts == nullptr || facts->Faults.empty())
                continue;
            cause = " (" +
                    (chosen == Track_Encoding::Mfm
                         ? "cylinder " + std::to_string(c) + " head " + std::to_string(h)
                         : "track " + std::to_string(c)) +
                    ": " + facts->Faults.front() + ")";
        }
    }
    return {nullptr, "nothing on it decodes as " + what + ": " + std::to_string(tracks) +
                         " tracks looked at, not one sector found" + cause};
}

}  // namespace image
