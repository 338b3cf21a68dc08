#include "scp_writer.h"

#include <algorithm>
#include <map>

namespace encoders {

namespace {

void Put_32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> Write_Scp(const std::vector<Track_Flux>& tracks, const Scp_Options& o) {
    std::map<int, const Track_Flux*> numbered;
    std::size_t revolutions = 0;
    for (const Track_Flux& t : tracks) {
        numbered[o.Legacy_Numbers ? t.Cylinder : t.Cylinder * 2 + t.Head] = &t;
        revolutions = std::max(revolutions, t.Revolutions.size() + (o.Partial_First ? 1 : 0));
    }
    const std::size_t table_end = 16 + 4 * static_cast<std::size_t>(o.Table_Entries);
    std::vector<uint8_t> out(table_end, 0);
    std::copy_n("SCP", 3, out.begin());
    out[3] = 0x24;
    out[4] = o.Disk_Type;
    out[5] = static_cast<uint8_t>(revolutions);
    out[6] = numbered.empty() ? 0 : static_cast<uint8_t>(numbered.begin()->first);
    out[7] = numbered.empty() ? 0 : static_cast<uint8_t>(numbered.rbegin()->first);
    out[8] = o.Flags;
    out[9] = 0;
    out[10] = o.Heads;
    out[11] = o.Resolution;
    for (const auto& [number, track] : numbered) {
        if (number >= o.Table_Entries)
            continue;
        const std::size_t header = out.size();
        Put_32(out, 16 + 4 * static_cast<std::size_t>(number), static_cast<uint32_t>(header));
        out.resize(header + 4 + 12 * revolutions, 0);
        std::copy_n("TRK", 3, out.begin() + static_cast<std::ptrdiff_t>(header));
        out[header + 3] = static_cast<uint8_t>(number);
        std::vector<std::vector<uint32_t>> flux = track->Revolutions;
        if (o.Partial_First && !flux.empty()) {
            // The last third of a revolution, read before the index came.
            const std::vector<uint32_t>& last = flux.back();
            flux.insert(flux.begin(),
                        std::vector<uint32_t>(
                            last.end() - static_cast<std::ptrdiff_t>(last.size() / 3), last.end()));
        }
        for (std::size_t r = 0; r < flux.size() && r < revolutions; ++r) {
            const std::vector<uint8_t> data = Big_Endian_16(flux[r]);
            uint64_t ticks = 0;
            for (const uint32_t t : flux[r])
                ticks += t;
            const std::size_t entry = header + 4 + 12 * r;
            Put_32(out, entry, static_cast<uint32_t>(ticks));
            Put_32(out, entry + 4, static_cast<uint32_t>(data.size() / 2));
            Put_32(out, entry + 8, static_cast<uint32_t>(out.size() - header));
            out.insert(out.end(), data.begin(), data.end());
        }
    }
    uint32_t sum = 0;
    for (std::size_t i = 16; i < out.size(); ++i)
        sum += out[i];
    Put_32(out, 12, o.Wrong_Checksum ? sum ^ 0x5A5A : sum);
    return out;
}

}  // namespace encoders
