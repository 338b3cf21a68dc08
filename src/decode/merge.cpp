#include "decode/merge.h"

#include <algorithm>

namespace decode {

namespace {

struct Copy {
    uint8_t Read, Index;
};

bool Same_Copy(const Track_Read& a, const Sector_Read& x, const Track_Read& b,
               const Sector_Read& y) {
    const std::span<const uint8_t> p = a.Data(x), q = b.Data(y);
    return x.Deleted == y.Deleted && std::equal(p.begin(), p.end(), q.begin(), q.end());
}

// The bytes two copies agree in, position by position over the shorter.
uint32_t Agreement(std::span<const uint8_t> p, std::span<const uint8_t> q) {
    const size_t n = std::min(p.size(), q.size());
    uint32_t same = 0;
    for (size_t i = 0; i < n; ++i)
        same += p[i] == q[i];
    return same;
}

// Of the bad copies, the one the others agree with most, the earliest among equals: a byte
// that one read got wrong is seldom wrong the same way on another.
Copy Best_Bad_Copy(std::span<const Track_Read> reads, std::span<const Copy> copies) {
    Copy best = copies[0];
    uint64_t best_score = 0;
    for (const Copy& a : copies) {
        const Track_Read& ra = reads[a.Read];
        const std::span<const uint8_t> pa = ra.Data(ra.Sectors[a.Index]);
        uint64_t score = 0;
        for (const Copy& b : copies) {
            if (&a == &b)
                continue;
            const Track_Read& rb = reads[b.Read];
            score += Agreement(pa, rb.Data(rb.Sectors[b.Index]));
        }
        if (score > best_score) {
            best = a;
            best_score = score;
        }
    }
    return best;
}

}  // namespace

void Merge_Reads(std::span<const Track_Read> reads, Merged_Track& out) {
    out = Merged_Track{};
    const size_t count = std::min<size_t>(reads.size(), Max_Merged_Reads);
    out.Reads = static_cast<uint8_t>(count);
    reads = reads.first(count);
    std::array<int, Max_Sector_Reads> last_read;  // the last read that saw each sector
    std::array<bool, Max_Sector_Reads> kept_good{};

    for (uint8_t r = 0; r < count; ++r) {
        const Track_Read& read = reads[r];
        for (uint8_t i = 0; i < read.Sector_Count; ++i) {
            const Sector_Read& s = read.Sectors[i];
            if (!s.Id_Good)
                continue;
            auto found =
                std::find_if(out.Sectors.begin(), out.Sectors.begin() + out.Sector_Count,
                             [&](const Merged_Sector& m) { return m.Address == s.Address; });
            const size_t k = static_cast<size_t>(found - out.Sectors.begin());
            if (k == out.Sector_Count) {
                if (out.Sector_Count == Max_Sector_Reads) {
                    if (out.Sectors_Lost < UINT16_MAX)
                        ++out.Sectors_Lost;
                    continue;
                }
                ++out.Sector_Count;
                out.Sectors[k] = {.Address = s.Address,
                                  .Volume = s.Volume,
                                  .Kept_Read = r,
                                  .Kept_Index = i,
                                  .Deleted = s.Deleted};
                last_read[k] = -1;
            }
            Merged_Sector& m = out.Sectors[k];
            if (last_read[k] != r) {
                last_read[k] = r;
                ++m.Seen;
            }
            if (s.Data != Data_Field::Good)
                continue;
            ++m.Good_Copies;
            if (!kept_good[k]) {
                kept_good[k] = true;
                m.Outcome = r == 0 ? Sector_Outcome::Good : Sector_Outcome::Recovered;
                m.Kept_Read = r;
                m.Kept_Index = i;
                m.Volume = s.Volume;
                m.Deleted = s.Deleted;
            } else if (const Track_Read& kept = reads[m.Kept_Read];
                       !Same_Copy(kept, kept.Sectors[m.Kept_Index], read, s)) {
                m.Outcome = Sector_Outcome::Conflict;
            }
        }
    }

    // A sector with no good copy: the best of its bad ones, if it has any.
    for (size_t k = 0; k < out.Sector_Count; ++k) {
        Merged_Sector& m = out.Sectors[k];
        if (kept_good[k])
            continue;
        std::array<Copy, Max_Merged_Reads> copies;
        size_t n = 0;
        for (uint8_t r = 0; r < count && n < copies.size(); ++r) {
            const Track_Read& read = reads[r];
            for (uint8_t i = 0; i < read.Sector_Count && n < copies.size(); ++i) {
                const Sector_Read& s = read.Sectors[i];
                if (s.Id_Good && s.Address == m.Address && s.Data == Data_Field::Bad)
                    copies[n++] = {r, i};
            }
        }
        if (n == 0)
            continue;
        const Copy best = Best_Bad_Copy(reads, std::span<const Copy>(copies.data(), n));
        const Sector_Read& s = reads[best.Read].Sectors[best.Index];
        m.Outcome = Sector_Outcome::Bad;
        m.Kept_Read = best.Read;
        m.Kept_Index = best.Index;
        m.Volume = s.Volume;
        m.Deleted = s.Deleted;
    }
}

std::span<const uint8_t> Kept_Bytes(const Merged_Sector& sector,
                                    std::span<const Track_Read> reads) {
    if (sector.Kept_Read >= reads.size())
        return {};
    const Track_Read& read = reads[sector.Kept_Read];
    if (sector.Kept_Index >= read.Sector_Count)
        return {};
    return read.Data(read.Sectors[sector.Kept_Index]);
}

}  // namespace decode
