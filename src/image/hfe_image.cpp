// HFE bitstream images (HxC floppy emulators, Gotek drives), versions 1 ("HXCPICFE") and 3
// ("HXCHFEV3"): the header, the track list, each side's bytes in turns of 256, the first cell
// in the least significant bit, and version 3's opcodes. Its facts and where they come from:
// flux-formats-notes.md ("HFE").
#include <array>

#include "image/capture_map.h"
#include "image/file_bytes.h"
#include "image/image_readers.h"

namespace image::images {

namespace {

constexpr std::size_t Block = 512;
constexpr std::size_t Side_Run = 256;  // bytes of one side in each block

// Version 3's opcodes, as they read once each byte is turned round.
enum Opcode : uint8_t { Nop = 0xF0, Index = 0xF1, Bit_Rate = 0xF2, Skip_Bits = 0xF3, Weak = 0xF4 };
constexpr double Rate_Tick_Ns = 1e9 / 36e6;  // a bit rate opcode's cell is in 36 MHz ticks

constexpr uint8_t Reversed(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The encodings the header names, for the line that refuses one.
const char* Encoding_Name(uint8_t encoding) {
    switch (encoding) {
        case 0x01:
            return "Amiga MFM";
        case 0x02:
        case 0x03:
            return "FM";
        case 0x10:
            return "Macintosh GCR";
        case 0x12:
            return "Commodore 64 GCR";
        default:
            return nullptr;
    }
}

// Cells written one after another, the first in the most significant bit.
struct Bit_Writer {
    std::vector<uint8_t>& Bytes;
    uint32_t Count = 0;
    void Put(uint8_t bits, int count) {  // the low count bits, the highest first
        for (int i = count - 1; i >= 0; --i) {
            if (Count % 8 == 0)
                Bytes.push_back(0);
            if ((bits >> i) & 1)
                Bytes.back() |= static_cast<uint8_t>(0x80 >> (Count % 8));
            ++Count;
        }
    }
};

// Where cylinder c's bytes end in the file: the last side's run in the track's last block.
uint64_t Track_End(std::span<const uint8_t> file, std::size_t list, int cylinder, int sides) {
    const std::size_t entry = list + 4 * static_cast<std::size_t>(cylinder);
    const uint64_t start = uint64_t{Le_16(file, entry)} * Block;
    const uint64_t length = Le_16(file, entry + 2) / 2;  // the list counts both sides
    if (length == 0)
        return start;
    const uint64_t blocks = (length + Side_Run - 1) / Side_Run;
    return start + (blocks - 1) * Block + static_cast<uint64_t>(sides - 1) * Side_Run + length -
           (blocks - 1) * Side_Run;
}

class Hfe_Source : public Track_Source {
  public:
    Hfe_Source(std::vector<uint8_t> file, int version, int cylinders, int sides, double cell_ns,
               std::size_t list)
        : File_(std::move(file)),
          Version_(version),
          Cylinders_(cylinders),
          Sides_(sides),
          Cell_Ns_(cell_ns),
          List_(list) {}

    int Cylinders() const override { return Cylinders_; }
    int Heads() const override { return Sides_; }

    void Capture(int cylinder, int head, Track_Capture& capture) override {
        if (cylinder < 0 || cylinder >= Cylinders_ || head < 0 || head >= Sides_)
            return;
        const std::span<const uint8_t> file(File_);
        const std::size_t entry = List_ + 4 * static_cast<std::size_t>(cylinder);
        const uint64_t start = uint64_t{Le_16(file, entry)} * Block;
        const uint64_t length = Le_16(file, entry + 2) / 2;  // the list counts both sides
        capture.Image_Track = cylinder;
        capture.Circular = true;
        capture.Cell_Ns = Cell_Ns_;
        // The side's bytes, 256 from each block, turned round to put the first cell first.
        std::vector<uint8_t> raw;
        raw.reserve(static_cast<std::size_t>(length));
        for (uint64_t done = 0, block = start; done < length; block += Block) {
            const uint64_t at = block + static_cast<uint64_t>(head) * Side_Run;
            const uint64_t run = std::min<uint64_t>(Side_Run, length - done);
            if (!Within(file, at, run)) {
                capture.Faults.push_back(
                    "its bytes run past the end of the file: read as far as "
                    "they go");
                break;
            }
            for (uint64_t i = 0; i < run; ++i)
                raw.push_back(Reversed(file[static_cast<std::size_t>(at + i)]));
            done += run;
        }
        std::vector<uint8_t>& bits = capture.Byte_Store;
        uint32_t count = 0;
        if (Version_ == 3) {
            count = Play_Opcodes(raw, bits, capture);
        } else {
            bits = std::move(raw);
            count = static_cast<uint32_t>(bits.size() * 8);
        }
        if (count == 0) {
            capture.Faults.push_back("its track is empty");
            return;
        }
        Revolution r;
        r.Bits = bits;
        r.Bit_Count = count;
        capture.Revolutions.push_back(r);
    }

  private:
    // Version 3: the cells the opcodes leave, a weak byte as bits that change from byte to
    // byte as a weak area's do from read to read; the first bit rate given is the track's
    // cell.
    uint32_t Play_Opcodes(const std::vector<uint8_t>& raw, std::vector<uint8_t>& bits,
                          Track_Capture& capture) {
        Bit_Writer out{bits};
        bool rate_seen = false;
        uint32_t noise = 0x2545F491;
        const auto weak = [&noise] {
            noise = noise * 1664525 + 1013904223;
            return static_cast<uint8_t>(noise >> 24);
        };
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const uint8_t b = raw[i];
            switch (b) {
                case Nop:
                case Index:
                    break;
                case Bit_Rate:
                    if (i + 1 < raw.size() && raw[i + 1] != 0 && !rate_seen) {
                        capture.Cell_Ns = raw[i + 1] * Rate_Tick_Ns;
                        rate_seen = true;
                    }
                    ++i;
                    break;
                case Skip_Bits: {
                    if (i + 2 >= raw.size())
                        return out.Count;
                    const int skip = raw[i + 1];
                    const uint8_t value = raw[i + 2];
                    i += 2;
                    if (skip < 1 || skip > 7) {
                        capture.Faults.push_back("a skip of " + std::to_string(skip) +
                                                 " bits, which no track holds: left out");
                        break;
                    }
                    out.Put(value == Weak ? weak() : value, 8 - skip);
                    break;
                }
                case Weak:
                    out.Put(weak(), 8);
                    break;
                default:
                    out.Put(b, 8);
            }
        }
        return out.Count;
    }

    std::vector<uint8_t> File_;
    int Version_;
    int Cylinders_, Sides_;
    double Cell_Ns_;
    std::size_t List_;
};

}  // namespace

Sectors_Result Open_Hfe(const Format_Row& row, const Format_File& file) {
    const std::string& name = file.Name;
    const std::span<const uint8_t> bytes(file.Content);
    const std::string what = name + ": " + row.Description;
    const int version = Bytes_Are(bytes, 0, "HXCPICFE")   ? 1
                        : Bytes_Are(bytes, 0, "HXCHFEV3") ? 3
                                                          : 0;
    if (version == 0)
        return No_Sectors(name + ": expected " + row.Description +
                          ", but it lacks the signature HXCPICFE or HXCHFEV3");
    if (file.Size > file.Content.size())
        return No_Sectors(what + " larger than any of these disks; not read");
    if (bytes.size() < 20)
        return No_Sectors(what + " cut short within its header");
    const int cylinders = bytes[9];
    const int sides = bytes[10];
    const uint8_t encoding = bytes[11];
    const uint32_t bit_rate = Le_16(bytes, 12);
    const std::size_t list = std::size_t{Le_16(bytes, 18)} * Block;
    if (cylinders == 0)
        return No_Sectors(what + " that holds no track");
    if (sides < 1 || sides > 2)
        return No_Sectors(what + " of " + std::to_string(sides) + " sides, which no disk has");
    if (!Within(bytes, list, 4 * static_cast<uint64_t>(cylinders))) {
        return No_Sectors(what + " cut short: its list of " + std::to_string(cylinders) +
                          " tracks, at byte " + std::to_string(list) + ", lies past its end");
    }
    std::optional<Track_Encoding> chosen;
    if (encoding == 0x00)
        chosen = Track_Encoding::Mfm;
    else if (encoding >= 0x06 && encoding <= 0x09)
        chosen = Track_Encoding::Gcr;  // the Apple II's
    else if (const char* other = Encoding_Name(encoding))
        return No_Sectors(what + " of " + other +
                          " tracks, which psconv does not read (only IBM MFM and Apple II GCR)");
    // A bit rate in kbit/s: an MFM data bit is two cells (250 kbit/s, cells of 2 us).
    const double cell_ns = bit_rate != 0 ? 5e5 / bit_rate : 0;
    Sectors_Result result;
    // A file cut short still gives the tracks it holds.
    int past_end = 0;
    for (int c = 0; c < cylinders; ++c)
        past_end += Track_End(bytes, list, c, sides) > bytes.size();
    if (past_end > 0) {
        result.Notes.push_back("cut short: its list puts " + std::to_string(past_end) +
                               (past_end == 1 ? " track" : " tracks") + " past its end (byte " +
                               std::to_string(bytes.size()) + ")");
    }
    auto source = std::make_unique<Hfe_Source>(std::move(file.Content), version, cylinders, sides,
                                               cell_ns, list);
    Capture_Result capture = Open_Capture(std::move(source), chosen);
    if (!capture.Map)
        return No_Sectors(what + ": " + capture.Error);
    result.Map = std::move(capture.Map);
    return result;
}

}  // namespace image::images
