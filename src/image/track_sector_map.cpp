#include "image/track_sector_map.h"

#include <cstring>
#include <memory>

#include "decode/merge.h"

namespace image {

Track_Sector_Map::Track_Sector_Map(const Medium_Geometry& geometry)
    : Geometry_(geometry),
      Tracks_(static_cast<std::size_t>(std::max(0, geometry.Cylinders * geometry.Heads))) {}

Sector_Record Track_Sector_Map::Read(const Sector_Address& at, std::span<uint8_t> buffer) {
    std::memset(buffer.data(), 0, buffer.size());
    const auto size = static_cast<int>(buffer.size());
    if (at.Cylinder < 0 || at.Cylinder >= Geometry_.Cylinders || at.Head < 0 ||
        at.Head >= Geometry_.Heads) {
        return Record_Of_Read(BIOS_Status::Sector_Not_Found, size);
    }
    Kept& kept = Tracks_[static_cast<std::size_t>(at.Cylinder * Geometry_.Heads + at.Head)];
    if (!kept.Made) {
        kept.Held.Facts.Cylinder = at.Cylinder;
        kept.Held.Facts.Head = at.Head;
        Make_Track(at.Cylinder, at.Head, kept.Held);
        kept.Made = true;
        ++Tracks_Made_;
    }
    const Track& track = kept.Held;
    for (const Found_Sector& found : track.Sectors) {
        if (!(found.At == at))
            continue;
        if (found.Record.Bytes != size || found.Offset + buffer.size() > track.Bytes.size())
            return Record_Of_Read(BIOS_Status::Sector_Not_Found, found.Record.Bytes);
        std::memcpy(buffer.data(), track.Bytes.data() + found.Offset, buffer.size());
        return found.Record;
    }
    Sector_Record missing = Record_Of_Read(
        track.Sectors.empty() ? BIOS_Status::Address_Mark_Not_Found : BIOS_Status::Sector_Not_Found,
        size);
    missing.Reads = track.Reads;
    return missing;
}

const Track_Facts* Track_Sector_Map::Facts_Of_Track(int cylinder, int head) const {
    if (cylinder < 0 || cylinder >= Geometry_.Cylinders || head < 0 || head >= Geometry_.Heads)
        return nullptr;
    const Kept& kept = Tracks_[static_cast<std::size_t>(cylinder * Geometry_.Heads + head)];
    return kept.Made ? &kept.Held.Facts : nullptr;
}

void Track_Sector_Map::Keep_Merged(const decode::Merged_Track& merged,
                                   std::span<const decode::Track_Read> reads, Track& track) {
    track.Reads = merged.Reads;
    for (const decode::Merged_Sector& m : merged.All()) {
        Sector_Record record;
        record.Bytes = static_cast<int>(decode::Sector_Bytes(m.Address.Size_Code));
        record.Deleted = m.Deleted;
        record.Reads = merged.Reads;
        record.Seen = m.Seen;
        record.Good_Read = m.Readable() ? static_cast<uint8_t>(m.Kept_Read + 1) : 0;
        switch (m.Outcome) {
            case decode::Sector_Outcome::Good:
                record.State = Sector_State::Read;
                break;
            case decode::Sector_Outcome::Recovered:
                record.State = Sector_State::Recovered;
                break;
            case decode::Sector_Outcome::Conflict:
                record.State = Sector_State::Conflict;
                break;
            case decode::Sector_Outcome::Bad:
                record.State = Sector_State::Bad;
                record.Status = BIOS_Status::Crc_Error;
                break;
            case decode::Sector_Outcome::No_Data:
                // Its ID was found, its data mark never: a controller's "address mark not
                // found" (of the data), as libdsk and ImageDisk report it.
                record.State = Sector_State::Missing;
                record.Status = BIOS_Status::Address_Mark_Not_Found;
                break;
        }
        // The copy kept, whole: what a short one lacks is zeros.
        const std::span<const uint8_t> kept = decode::Kept_Bytes(m, reads);
        const std::size_t offset = track.Bytes.size();
        track.Bytes.resize(offset + static_cast<std::size_t>(record.Bytes), 0);
        std::memcpy(track.Bytes.data() + offset, kept.data(),
                    std::min<std::size_t>(kept.size(), static_cast<std::size_t>(record.Bytes)));
        track.Sectors.push_back(
            {{m.Address.Cylinder, m.Address.Head, m.Address.Sector}, record, offset});
    }
}

}  // namespace image
