#include "decode/track_findings.h"

#include <algorithm>

namespace decode {

namespace {

void Add(Track_Findings& out, Finding kind, Sector_Address address, size_t read, uint32_t cell) {
    if (out.Count == Max_Findings) {
        if (out.Lost < UINT16_MAX)
            ++out.Lost;
        return;
    }
    out.Items[out.Count++] = {kind, address, static_cast<uint8_t>(read), cell};
}

}  // namespace

void Find_Track_Oddities(std::span<const Track_Read> reads, const Merged_Track& merged,
                         const Track_Layout& layout, Track_Findings& out) {
    out = Track_Findings{};
    reads = reads.first(std::min<size_t>(reads.size(), Max_Merged_Reads));

    // Each address once, where it was first read.
    for (const Merged_Sector& m : merged.All()) {
        size_t read = 0;
        uint32_t cell = 0;
        bool found = false;
        for (size_t r = 0; r < reads.size() && !found; ++r) {
            for (const Sector_Read& s : reads[r].Reads()) {
                if (s.Id_Good && s.Address == m.Address) {
                    read = r;
                    cell = s.Id_Cell;
                    found = true;
                    break;
                }
            }
        }
        const Sector_Address& a = m.Address;
        if (a.Cylinder != layout.Cylinder || a.Head != layout.Head)
            Add(out, Finding::Other_Track, a, read, cell);
        if (a.Sector < layout.First_Sector || a.Sector - layout.First_Sector >= layout.Sector_Count)
            Add(out, Finding::Unexpected_Sector, a, read, cell);
        else if (a.Size_Code != layout.Size_Code)
            Add(out, Finding::Unexpected_Size, a, read, cell);
    }
    for (int i = 0; i < layout.Sector_Count; ++i) {
        const Sector_Address expected{layout.Cylinder, layout.Head,
                                      static_cast<uint8_t>(layout.First_Sector + i),
                                      layout.Size_Code};
        const std::span<const Merged_Sector> all = merged.All();
        if (std::none_of(all.begin(), all.end(),
                         [&](const Merged_Sector& m) { return m.Address == expected; }))
            Add(out, Finding::Missing_Sector, expected, 0, 0);
    }

    for (size_t r = 0; r < reads.size(); ++r) {
        const Track_Read& read = reads[r];
        const std::span<const Sector_Read> sectors = read.Reads();
        for (size_t i = 0; i < sectors.size(); ++i) {
            const Sector_Read& s = sectors[i];
            if (!s.Id_Good) {
                Add(out, Finding::Bad_Id, s.Address, r, s.Id_Cell);
                continue;
            }
            const auto earlier = sectors.first(i);
            if (std::any_of(earlier.begin(), earlier.end(), [&](const Sector_Read& e) {
                    return e.Id_Good && e.Address == s.Address;
                }))
                Add(out, Finding::Duplicate_Id, s.Address, r, s.Id_Cell);
        }
        const int kept = std::min<int>(read.Orphan_Count, Max_Orphans);
        for (int i = 0; i < kept; ++i)
            Add(out, Finding::Orphan_Data, {}, r, read.Orphan_Cells[i]);
        for (int i = kept; i < read.Orphan_Count && out.Lost < UINT16_MAX; ++i)
            ++out.Lost;
        if (read.Thirteen_Sector_Ids > 0)
            Add(out, Finding::Thirteen_Sector, {}, r, read.Thirteen_Sector_Cell);
    }
}

}  // namespace decode
