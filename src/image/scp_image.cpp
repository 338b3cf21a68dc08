// SuperCard Pro flux images (.scp): the header, the table of track headers, each track's
// revolutions and their 16-bit flux, handed to the PLL where they lie. Its facts and quirks,
// and where they come from: flux-formats-notes.md ("SuperCard Pro").
#include <algorithm>
#include <array>
#include <cstring>

#include "image/capture_map.h"
#include "image/file_bytes.h"
#include "image/image_readers.h"

namespace image::images {

namespace {

constexpr std::size_t Scp_Header_Bytes = 16;
constexpr int Table_Entries = 168;
constexpr std::size_t Table_End = Scp_Header_Bytes + 4 * Table_Entries;  // 0x2B0
constexpr uint8_t Index_Cued = 1 << 0;
constexpr uint8_t Has_Footer = 1 << 5;

struct Scp_Header {
    uint8_t Disk_Type = 0;
    int Revolutions = 0;
    uint8_t Flags = 0;
    uint8_t Cell_Width = 0;
    uint8_t Heads = 0;  // 0 both, 1 side 0 only, 2 side 1 only
    double Tick_Ns = 25;
};

class Scp_Source : public Track_Source {
  public:
    Scp_Source(std::vector<uint8_t> file, const Scp_Header& header,
               std::array<uint32_t, Table_Entries> offsets, bool legacy)
        : File_(std::move(file)), Header_(header), Offsets_(offsets), Legacy_(legacy) {
        for (int i = 0; i < Table_Entries; ++i) {
            if (Offsets_[static_cast<std::size_t>(i)] != 0)
                Last_ = i;
        }
    }

    int Cylinders() const override { return Last_ < 0 ? 0 : (Legacy_ ? Last_ : Last_ / 2) + 1; }
    int Heads() const override { return 2; }

    void Capture(int cylinder, int head, Track_Capture& capture) override {
        // A legacy single-sided file numbers its tracks by cylinder alone.
        const int side = Header_.Heads == 2 ? 1 : 0;
        if (Legacy_ && head != side)
            return;
        const int number = Legacy_ ? cylinder : cylinder * 2 + head;
        if (number < 0 || number >= Table_Entries)
            return;
        const uint32_t at = Offsets_[static_cast<std::size_t>(number)];
        if (at == 0)
            return;
        capture.Image_Track = number;
        capture.Tick_Ns = Header_.Tick_Ns;
        const std::span<const uint8_t> file(File_);
        const std::size_t revolutions = static_cast<std::size_t>(Header_.Revolutions);
        if (!Within(file, at, 4 + 12 * revolutions)) {
            capture.Faults.push_back("its track header, at byte " + std::to_string(at) +
                                     ", runs past the end of the file");
            return;
        }
        if (!Bytes_Are(file, at, "TRK") || file[at + 3] != number) {
            capture.Faults.push_back("the table points at byte " + std::to_string(at) +
                                     ", which holds no header of this track");
            return;
        }
        for (std::size_t r = 0; r < revolutions; ++r) {
            const std::size_t entry = at + 4 + 12 * r;
            const uint32_t index_ticks = Le_32(file, entry);
            uint64_t count = Le_32(file, entry + 4);
            const uint64_t data = uint64_t{at} + Le_32(file, entry + 8);
            // A file whose first revolution is not cued at the index begins with part of one.
            if (r == 0 && !(Header_.Flags & Index_Cued) && revolutions > 1)
                continue;
            if (count == 0) {
                capture.Faults.push_back("revolution " + std::to_string(r + 1) + " holds no flux");
                continue;
            }
            if (!Within(file, data, 2 * count)) {
                const uint64_t there = data < file.size() ? (file.size() - data) / 2 : 0;
                capture.Faults.push_back("revolution " + std::to_string(r + 1) + "'s " +
                                         std::to_string(count) +
                                         " flux intervals run past the end of the file (" +
                                         std::to_string(there) + " are there)");
                count = there;
                if (count == 0)
                    continue;
            }
            Revolution revolution;
            revolution.Flux_16 =
                file.subspan(static_cast<std::size_t>(data), static_cast<std::size_t>(2 * count));
            revolution.Index_Ns = static_cast<uint64_t>(index_ticks * Header_.Tick_Ns);
            capture.Revolutions.push_back(revolution);
        }
    }

  private:
    std::vector<uint8_t> File_;
    Scp_Header Header_;
    std::array<uint32_t, Table_Entries> Offsets_;
    bool Legacy_;
    int Last_ = -1;
};

// The sum of the bytes, eight at a time in four 16-bit lanes, a block of 128 steps (each
// adds at most 510 to a lane) before the lanes are added up: a flux file is tens of MB.
uint32_t Byte_Sum(std::span<const uint8_t> bytes) {
    constexpr uint64_t Lanes = 0x00FF00FF00FF00FF;
    constexpr std::size_t Block = 128 * 8;
    uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + Block <= bytes.size(); i += Block) {
        uint64_t lanes = 0;
        for (std::size_t k = 0; k < Block; k += 8) {
            uint64_t x;
            std::memcpy(&x, bytes.data() + i + k, 8);
            lanes += (x & Lanes) + ((x >> 8) & Lanes);
        }
        for (int lane = 0; lane < 4; ++lane)
            sum += static_cast<uint32_t>((lanes >> (16 * lane)) & 0xFFFF);
    }
    for (; i < bytes.size(); ++i)
        sum += bytes[i];
    return sum;
}

}  // namespace

// Three letters may begin a raw image's first sector by chance, which is a whole number of
// blocks (an SCP file seldom is): in such a file the header must hold revolutions, a first
// track not past the last and a known number of heads.
bool Scp_Header_Fits(const uint8_t* content, std::size_t length, uint64_t size) {
    if (size == 0 || size % Block_Bytes != 0)
        return true;
    return length >= Scp_Header_Bytes && content[5] != 0 && content[6] <= content[7] &&
           content[10] <= 2;
}

Sectors_Result Open_Scp(const Format_Row& row, const Format_File& file) {
    const std::string& name = file.Name;
    const std::span<const uint8_t> bytes(file.Content);
    if (file.Size > file.Content.size()) {
        return No_Sectors(name + ": " + row.Description + " larger than the " +
                          std::to_string(row.Largest_Bytes >> 20) +
                          " MiB any flux image of these disks needs; not read");
    }
    if (!Bytes_Are(bytes, 0, "SCP") || bytes.size() < Table_End) {
        return No_Sectors(name + ": expected " + row.Description + ", but " +
                          (Bytes_Are(bytes, 0, "SCP") ? "it ends within its table of tracks"
                                                      : "it lacks the signature SCP"));
    }
    Scp_Header header;
    header.Disk_Type = bytes[4];
    header.Revolutions = bytes[5];
    header.Flags = bytes[8];
    header.Cell_Width = bytes[9];
    header.Heads = bytes[10];
    header.Tick_Ns = 25.0 * (bytes[11] + 1);
    if (header.Cell_Width != 0 && header.Cell_Width != 16) {
        return No_Sectors(name + ": " + row.Description + " of " +
                          std::to_string(header.Cell_Width) +
                          "-bit flux, which psconv does not read (only 16-bit)");
    }
    if (header.Revolutions == 0)
        return No_Sectors(name + ": " + row.Description + " that holds no revolution");

    // Some writers end the table early: the first track header begins where it would go on.
    std::array<uint32_t, Table_Entries> offsets{};
    std::size_t entries = Table_Entries;
    for (std::size_t i = 0; i < entries; ++i) {
        const uint32_t at = Le_32(bytes, Scp_Header_Bytes + 4 * i);
        if (at != 0 && at < Table_End && at >= Scp_Header_Bytes)
            entries = std::min(entries, (at - Scp_Header_Bytes) / 4);
    }
    bool even = false, odd = false;
    int past_end = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        offsets[i] = Le_32(bytes, Scp_Header_Bytes + 4 * i);
        if (offsets[i] != 0)
            (i % 2 ? odd : even) = true;
        past_end += offsets[i] >= bytes.size();
    }
    if (!even && !odd)
        return No_Sectors(name + ": " + row.Description + " that holds no track");
    if (past_end == (even || odd
                         ? static_cast<int>(std::count_if(offsets.begin(), offsets.end(),
                                                          [](uint32_t o) { return o != 0; }))
                         : 0)) {
        return No_Sectors(name + ": " + row.Description +
                          " cut short: every track its table names " + "lies past its end (byte " +
                          std::to_string(bytes.size()) + ")");
    }

    Sectors_Result result;
    // A file cut short still gives the tracks it holds.
    if (past_end > 0) {
        result.Notes.push_back("cut short: its table puts " + std::to_string(past_end) +
                               (past_end == 1 ? " track" : " tracks") + " past its end (byte " +
                               std::to_string(bytes.size()) + ")");
    }
    const uint32_t sum = Byte_Sum(bytes.subspan(Scp_Header_Bytes));
    const uint32_t stored = Le_32(bytes, 12);
    // A footer's place in the sum is not agreed on among writers: such a file is not judged.
    if (past_end == 0 && stored != 0 && stored != sum && !(header.Flags & Has_Footer)) {
        result.Notes.push_back(Checksum_Note("its checksum is", stored, "its bytes sum to", sum));
    }
    // A single-sided file of old numbers its tracks by cylinder alone: its tracks are then
    // on every number, even and odd.
    const bool legacy = header.Heads != 0 && even && odd;
    std::optional<Track_Encoding> encoding;
    if (header.Disk_Type == 0x20 || header.Disk_Type == 0x21)
        encoding = Track_Encoding::Gcr;  // Apple II
    else if (header.Disk_Type >= 0x30 && header.Disk_Type <= 0x3F)
        encoding = Track_Encoding::Mfm;  // the IBM PC's kinds
    auto source = std::make_unique<Scp_Source>(std::move(file.Content), header, offsets, legacy);
    Capture_Result capture = Open_Capture(std::move(source), encoding);
    if (!capture.Map)
        return No_Sectors(name + ": " + row.Description + ": " + capture.Error);
    result.Map = std::move(capture.Map);
    return result;
}

}  // namespace image::images
