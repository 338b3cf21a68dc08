#include "decode/track_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "decode/gcr.h"
#include "decode/mfm.h"
#include "decode_support.h"
#include "encoders/gcr_encoder.h"
#include "encoders/mfm_encoder.h"

namespace {

using decode::Finding;
using encoders::Mfm_Sector;

Mfm_Sector Sector(uint8_t cylinder, uint8_t head, uint8_t id, uint8_t size_code = 2) {
    return {.Address = {cylinder, head, id, size_code},
            .Bytes = decode_test::Sector_Bytes(id, decode::Sector_Bytes(size_code))};
}

using Found = std::set<std::tuple<Finding, int, int>>;  // kind, sector number, read

Found Findings_Of(const std::vector<encoders::Mfm_Track>& revolutions, uint8_t cylinder,
                  uint8_t head) {
    auto reads = decode_test::Reads(revolutions.size());
    for (size_t r = 0; r < revolutions.size(); ++r)
        decode::Decode_Mfm(encoders::Encode_Mfm_Track(revolutions[r]).Stream(), reads[r]);
    const std::span<const decode::Track_Read> all(reads.get(), revolutions.size());
    decode::Merged_Track merged;
    decode::Merge_Reads(all, merged);
    decode::Track_Findings findings;
    decode::Find_Track_Oddities(all, merged, decode::Pc_Floppy_Track(cylinder, head), findings);
    Found found;
    for (const decode::Track_Finding& f : findings.All())
        found.insert({f.Kind, f.Address.Sector, f.Read});
    return found;
}

TEST(Track_Findings, ReportsWhatAPcFloppyTrackHoldsBeyondItsEightSectors) {
    encoders::Mfm_Track track;
    for (uint8_t id = 1; id <= 8; ++id)
        track.Sectors.push_back(Sector(7, 1, id));
    track.Sectors[3] = Sector(7, 1, 4, 3);     // 1024 bytes
    track.Sectors[4].No_Id = true;             // its data stays, with no ID
    track.Sectors[5] = Sector(8, 1, 6);        // another cylinder's
    track.Sectors[6].Bad_Id_Crc = true;        // an ID that does not read
    track.Sectors.push_back(Sector(7, 1, 9));  // a ninth sector
    track.Sectors.push_back(Sector(7, 1, 2));  // sector 2 again
    track.Track_Cells = 0;
    const Found expected = {
        {Finding::Unexpected_Size, 4, 0},
        {Finding::Missing_Sector, 4, 0},
        {Finding::Missing_Sector, 5, 0},
        {Finding::Orphan_Data, 0, 0},
        {Finding::Other_Track, 6, 0},
        {Finding::Missing_Sector, 6, 0},
        {Finding::Bad_Id, 7, 0},
        {Finding::Missing_Sector, 7, 0},
        {Finding::Unexpected_Sector, 9, 0},
        {Finding::Duplicate_Id, 2, 0},
    };
    EXPECT_EQ(Findings_Of({track}, 7, 1), expected);
}

TEST(Track_Findings, CountsASectorMissingOnlyWhenNoReadHadIt) {
    encoders::Mfm_Track whole, short_of_one;
    for (uint8_t id = 1; id <= 8; ++id)
        whole.Sectors.push_back(Sector(0, 0, id));
    short_of_one = whole;
    short_of_one.Sectors[2].No_Id = true;
    EXPECT_EQ(Findings_Of({short_of_one, whole}, 0, 0), (Found{{Finding::Orphan_Data, 0, 0}}));
    EXPECT_EQ(Findings_Of({whole}, 0, 0), Found{});
}

TEST(Track_Findings, NamesAThirteenSectorDisk) {
    encoders::Gcr_Track track;
    track.Track = 4;
    track.Thirteen_Sector = true;
    for (uint8_t p = 0; p < 13; ++p)
        track.Sectors.push_back({.Physical = p});
    auto read = decode_test::Reads(1);
    decode::Decode_Gcr(encoders::Encode_Gcr_Track(track).Stream(true), read[0]);
    decode::Merged_Track merged;
    decode::Merge_Reads({read.get(), 1}, merged);
    decode::Track_Findings findings;
    decode::Find_Track_Oddities({read.get(), 1}, merged, decode::Apple_16_Sector_Track(4),
                                findings);
    const auto all = findings.All();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const auto& f) { return f.Kind == Finding::Thirteen_Sector; }),
              1);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const auto& f) { return f.Kind == Finding::Missing_Sector; }),
              16);
}

}  // namespace
