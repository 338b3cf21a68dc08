#include "woz_writer.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

namespace encoders {

namespace {

void Put(std::vector<uint8_t>& out, std::size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Not inlined: GCC 12 at -O3 warns falsely (array-bounds) of the resize of a vector begun
// from a list of 12 bytes.
[[gnu::noinline]] std::size_t Chunk(std::vector<uint8_t>& out, std::string_view id,
                                    std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + 8 + size, 0);
    std::copy(id.begin(), id.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    Put(out, at + 4, static_cast<uint32_t>(size), 4);
    return at + 8;
}

void Map_Quarters(std::vector<uint8_t>& out, std::size_t map, std::size_t track, uint8_t entry) {
    for (const std::size_t q : {4 * track - 1, 4 * track, 4 * track + 1}) {
        if (q < 160)  // 4 x 0 - 1 wraps past it
            out[map + q] = entry;
    }
}

}  // namespace

std::vector<uint8_t> Write_Woz(const std::vector<Cells>& tracks, const Woz_Options& o) {
    std::vector<uint8_t> out = {
        'W', 'O', 'Z', static_cast<uint8_t>('0' + o.Version), 0xFF, 0x0A, 0x0D, 0x0A, 0, 0, 0, 0};
    const bool flux = !o.Flux_Tracks.empty();
    const std::size_t info = Chunk(out, "INFO", 60);
    out[info] = static_cast<uint8_t>(o.Version == 1 ? 1 : flux ? 3 : 2);
    out[info + 1] = o.Disk_Type;
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(info + 5), 32, ' ');
    std::copy_n("psconv tests", 12, out.begin() + static_cast<std::ptrdiff_t>(info + 5));
    out[info + 37] = 1;  // sides
    out[info + 38] = o.Boot_Format;
    out[info + 39] = 32;  // 4 us cells
    const std::size_t tmap = Chunk(out, "TMAP", 160);
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(tmap), 160, 0xFF);
    std::vector<std::size_t> flux_entries(tracks.size(), SIZE_MAX);
    if (o.Version == 1) {
        const std::size_t trks = Chunk(out, "TRKS", 6656 * tracks.size());
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const std::size_t record = trks + 6656 * t;
            const std::size_t bytes = std::min<std::size_t>(tracks[t].Bytes.size(), 6646);
            std::copy_n(tracks[t].Bytes.begin(), bytes,
                        out.begin() + static_cast<std::ptrdiff_t>(record));
            Put(out, record + 6646, static_cast<uint32_t>(bytes), 2);
            Put(out, record + 6648, tracks[t].Bit_Count, 2);
            Put(out, record + 6650, 0xFFFF, 2);
            Map_Quarters(out, tmap, t, static_cast<uint8_t>(t));
        }
    } else {
        // The entries, then each track's bytes from block 3 on, in whole blocks.
        std::vector<std::vector<uint8_t>> data;
        std::vector<uint32_t> counts;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const bool as_flux = t < o.Flux_Tracks.size() && !o.Flux_Tracks[t].empty();
            if (as_flux)
                continue;
            Map_Quarters(out, tmap, t, static_cast<uint8_t>(data.size()));
            data.push_back(tracks[t].Bytes);
            counts.push_back(tracks[t].Bit_Count);
        }
        for (std::size_t t = 0; t < o.Flux_Tracks.size(); ++t) {
            if (o.Flux_Tracks[t].empty())
                continue;
            flux_entries[t] = data.size();
            data.push_back(o.Flux_Tracks[t]);
            counts.push_back(static_cast<uint32_t>(o.Flux_Tracks[t].size()));
        }
        std::size_t blocks = 0;
        for (const auto& d : data)
            blocks += (d.size() + 511) / 512;
        const std::size_t trks = Chunk(out, "TRKS", 1280 + 512 * blocks);
        std::size_t block = 3;
        for (std::size_t i = 0; i < data.size(); ++i) {
            const std::size_t count = (data[i].size() + 511) / 512;
            Put(out, trks + 8 * i, static_cast<uint32_t>(block), 2);
            Put(out, trks + 8 * i + 2, static_cast<uint32_t>(count), 2);
            Put(out, trks + 8 * i + 4, counts[i], 4);
            std::copy(data[i].begin(), data[i].end(),
                      out.begin() + static_cast<std::ptrdiff_t>(block * 512));
            block += count;
        }
        if (flux) {
            Put(out, info + 46, static_cast<uint32_t>(out.size() / 512), 2);
            const std::size_t map = Chunk(out, "FLUX", 160);
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(map), 160, 0xFF);
            for (std::size_t t = 0; t < flux_entries.size(); ++t) {
                if (flux_entries[t] != SIZE_MAX)
                    Map_Quarters(out, map, t, static_cast<uint8_t>(flux_entries[t]));
            }
        }
    }
    if (!o.No_Crc) {
        uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0, nullptr, 0), out.data() + 12, static_cast<uInt>(out.size() - 12)));
        Put(out, 8, o.Wrong_Crc ? crc ^ 1 : crc, 4);
    }
    return out;
}

std::vector<uint8_t> Woz_Flux(const std::vector<uint32_t>& intervals) {
    std::vector<uint8_t> bytes;
    for (uint32_t ticks : intervals) {
        for (; ticks >= 255; ticks -= 255)
            bytes.push_back(255);
        bytes.push_back(static_cast<uint8_t>(ticks));
    }
    return bytes;
}

}  // namespace encoders
