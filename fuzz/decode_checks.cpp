#include "decode_checks.h"

#include <string>

#include "decode/gcr.h"
#include "decode/merge.h"
#include "decode/mfm.h"
#include "decode/track_findings.h"
#include "fail.h"

namespace fuzz {

namespace {

void Check_Read(Encoding encoding, const decode::Track_Read& read, const decode::Bitstream& s) {
    const uint64_t bits = std::min<uint64_t>(s.Bit_Count, uint64_t{s.Bytes.size()} * 8);
    if (read.Sector_Count > decode::Max_Sector_Reads ||
        read.Bytes_Used > decode::Track_Bytes_Capacity)
        Fail("a read holds more than its arrays");
    for (const decode::Sector_Read& r : read.Reads()) {
        if (r.Data_Offset + uint64_t{r.Data_Size} > read.Bytes_Used)
            Fail("a sector's bytes lie past the bytes used");
        if (r.Id_Cell >= bits || (r.Data != decode::Data_Field::Missing && r.Data_Cell >= bits))
            Fail("a field begins past the end of its bits");
        const uint32_t size =
            encoding == Encoding::Gcr ? 256 : decode::Sector_Bytes(r.Address.Size_Code);
        if (r.Data == decode::Data_Field::Good && r.Data_Size != size)
            Fail("a good data field without its size: " + std::to_string(r.Data_Size));
        if (r.Data_Size > size)
            Fail("a data field longer than its sector");
    }
    for (int i = 0; i < std::min<int>(read.Orphan_Count, decode::Max_Orphans); ++i)
        if (read.Orphan_Cells[i] >= bits)
            Fail("a data field alone past the end of its bits");
}

void Check_Merge(std::span<const decode::Track_Read> reads, const decode::Merged_Track& merged) {
    for (const decode::Merged_Sector& m : merged.All()) {
        if (m.Kept_Read >= merged.Reads || m.Kept_Index >= reads[m.Kept_Read].Sector_Count)
            Fail("a kept copy that no read has");
        const decode::Sector_Read& kept = reads[m.Kept_Read].Sectors[m.Kept_Index];
        if (kept.Address != m.Address || !kept.Id_Good)
            Fail("a kept copy of another sector");
        if (m.Readable() != (kept.Data == decode::Data_Field::Good) ||
            m.Readable() != (m.Good_Copies > 0))
            Fail("a readable sector without a good copy kept");
        if ((m.Outcome == decode::Sector_Outcome::Good) !=
            (m.Readable() && m.Kept_Read == 0 && m.Outcome != decode::Sector_Outcome::Conflict))
            Fail("a sector read on the first revolution not called so");
        if (m.Seen == 0 || m.Seen > merged.Reads)
            Fail("a sector seen on more reads than there are");
    }
}

}  // namespace

void Decode_And_Check(Encoding encoding, std::span<const decode::Bitstream> bitstreams,
                      std::span<decode::Track_Read> reads) {
    for (size_t i = 0; i < bitstreams.size(); ++i) {
        if (encoding == Encoding::Mfm)
            decode::Decode_Mfm(bitstreams[i], reads[i]);
        else
            decode::Decode_Gcr(bitstreams[i], reads[i]);
        Check_Read(encoding, reads[i], bitstreams[i]);
    }
    const std::span<const decode::Track_Read> done = reads.first(bitstreams.size());
    decode::Merged_Track merged;
    decode::Merge_Reads(done, merged);
    Check_Merge(done, merged);
    decode::Track_Findings findings;
    const decode::Track_Layout layout = encoding == Encoding::Mfm
                                            ? decode::Pc_Floppy_Track(0, 0)
                                            : decode::Apple_16_Sector_Track(0);
    decode::Find_Track_Oddities(done, merged, layout, findings);
    if (findings.Count > decode::Max_Findings)
        Fail("more findings than their array");
}

}  // namespace fuzz
