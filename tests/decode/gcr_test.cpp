#include "decode/gcr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "decode_support.h"
#include "encoders/gcr_encoder.h"

namespace {

using decode::Data_Field;
using decode::Track_Read;
using encoders::Gcr_Track;

Gcr_Track Apple_Track(uint8_t track = 17) {
    Gcr_Track t;
    t.Track = track;
    for (uint8_t p = 0; p < 16; ++p) {
        encoders::Gcr_Sector s{.Physical = p};
        const std::vector<uint8_t> bytes = decode_test::Sector_Bytes(100 + p, 256);
        std::copy(bytes.begin(), bytes.end(), s.Bytes.begin());
        t.Sectors.push_back(s);
    }
    return t;
}

std::unique_ptr<Track_Read> Decoded(const encoders::Cells& cells, bool circular = true) {
    auto read = std::make_unique<Track_Read>();
    decode::Decode_Gcr(cells.Stream(circular), *read);
    return read;
}

bool Holds(const Track_Read& read, const decode::Sector_Read& s, const Gcr_Track& track) {
    const auto data = read.Data(s);
    const auto& bytes = track.Sectors[s.Address.Sector].Bytes;
    return std::equal(data.begin(), data.end(), bytes.begin(), bytes.end());
}

TEST(Gcr, ReadsEverySectorOfASixteenSectorTrack) {
    const Gcr_Track track = Apple_Track();
    const auto read = Decoded(encoders::Encode_Gcr_Track(track));
    ASSERT_EQ(read->Sector_Count, 16);
    for (int i = 0; i < 16; ++i) {
        const decode::Sector_Read& s = read->Sectors[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.Address, (decode::Sector_Address{17, 0, static_cast<uint8_t>(i), 1}));
        EXPECT_EQ(s.Volume, 254);
        EXPECT_TRUE(s.Id_Good);
        EXPECT_EQ(s.Data, Data_Field::Good);
        EXPECT_FALSE(s.Epilogue_Flawed);
        EXPECT_TRUE(Holds(*read, s, track));
        EXPECT_LT(s.Id_Cell, s.Data_Cell);
    }
    EXPECT_EQ(read->Orphan_Count, 0);
    EXPECT_EQ(read->Thirteen_Sector_Ids, 0);
}

TEST(Gcr, ReadsTheSectorThatRunsRoundTheEndOfTheTrack) {
    const Gcr_Track track = Apple_Track();
    const encoders::Cells cells = encoders::Encode_Gcr_Track(track);
    const auto whole = Decoded(cells);
    const decode::Sector_Read& fifth = whole->Sectors[5];
    // Begin the track inside sector 5's data field, inside its address field, between the
    // two bytes of its prologue, and one bit into a nibble.
    for (uint32_t start :
         {fifth.Data_Cell + 1200, fifth.Id_Cell + 50, fifth.Id_Cell + 8, fifth.Data_Cell + 1}) {
        SCOPED_TRACE(start);
        const encoders::Cells rotated = cells.Rotated(start);
        const auto read = Decoded(rotated);
        ASSERT_EQ(read->Sector_Count, 16);
        for (const decode::Sector_Read& s : read->Reads()) {
            EXPECT_EQ(s.Data, Data_Field::Good) << int{s.Address.Sector};
            EXPECT_TRUE(Holds(*read, s, track)) << int{s.Address.Sector};
            EXPECT_LT(s.Id_Cell, rotated.Bit_Count);
        }
        EXPECT_EQ(read->Orphan_Count, 0);
        // Read once from its start as a revolution, the sector cut in two is lost.
        const auto cut = Decoded(rotated, false);
        int good = 0;
        for (const decode::Sector_Read& s : cut->Reads())
            good += s.Data == Data_Field::Good;
        EXPECT_EQ(good, 15);
    }
}

TEST(Gcr, FramesTheNibblesAtTheStartByWhatEndsTheTrack) {
    // With a single sync nibble between fields, a track that begins in the last bits of the
    // one before sector 6's address field frames its first nibbles wrong unless read from
    // before its start.
    Gcr_Track track = Apple_Track();
    track.Gap1_Syncs = track.Gap2_Syncs = track.Gap3_Syncs = 1;
    const encoders::Cells cells = encoders::Encode_Gcr_Track(track);
    const auto whole = Decoded(cells);
    ASSERT_EQ(whole->Sector_Count, 16);
    const auto read = Decoded(cells.Rotated(whole->Sectors[6].Id_Cell - 4));
    ASSERT_EQ(read->Sector_Count, 16);
    EXPECT_EQ(read->Sectors[0].Address.Sector, 6);
    for (const decode::Sector_Read& s : read->Reads())
        EXPECT_EQ(s.Data, Data_Field::Good) << int{s.Address.Sector};
}

TEST(Gcr, ReportsEachFaultOfAFieldAsFound) {
    struct Case {
        const char* Name;
        void (*Damage)(encoders::Gcr_Sector&);
        bool Id_Good;
        Data_Field Data;
        uint8_t Track;
    };
    const Case cases[] = {
        {"wrong address checksum", [](encoders::Gcr_Sector& s) { s.Bad_Address_Checksum = true; },
         false, Data_Field::Good, 17},
        {"wrong data checksum", [](encoders::Gcr_Sector& s) { s.Bad_Data_Checksum = true; }, true,
         Data_Field::Bad, 17},
        {"no data field", [](encoders::Gcr_Sector& s) { s.No_Data = true; }, true,
         Data_Field::Missing, 17},
        {"another track's address", [](encoders::Gcr_Sector& s) { s.Track = 3; }, true,
         Data_Field::Good, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Gcr_Track track = Apple_Track();
        c.Damage(track.Sectors[9]);
        const auto read = Decoded(encoders::Encode_Gcr_Track(track));
        ASSERT_EQ(read->Sector_Count, 16);
        const decode::Sector_Read& s = read->Sectors[9];
        EXPECT_EQ(s.Address, (decode::Sector_Address{c.Track, 0, 9, 1}));
        EXPECT_EQ(s.Id_Good, c.Id_Good);
        EXPECT_EQ(s.Data, c.Data);
        EXPECT_EQ(read->Sectors[8].Data, Data_Field::Good);
        EXPECT_EQ(read->Sectors[10].Data, Data_Field::Good);
    }
}

TEST(Gcr, TellsADataFieldWithoutItsAddressFieldApart) {
    Gcr_Track track = Apple_Track();
    track.Sectors[9].No_Address = true;
    const auto read = Decoded(encoders::Encode_Gcr_Track(track));
    ASSERT_EQ(read->Sector_Count, 15);
    EXPECT_EQ(read->Sectors[8].Data, Data_Field::Good);  // not given sector 9's data
    EXPECT_EQ(read->Sectors[9].Address.Sector, 10);
    ASSERT_EQ(read->Orphan_Count, 1);
    EXPECT_GT(read->Orphan_Cells[0], read->Sectors[8].Data_Cell);
    EXPECT_LT(read->Orphan_Cells[0], read->Sectors[9].Id_Cell);
}

TEST(Gcr, TellsAFieldOfNibblesThatAreNoCodeFromOneThatReads) {
    Gcr_Track track = Apple_Track();
    encoders::Cells cells = encoders::Encode_Gcr_Track(track);
    const auto whole = Decoded(cells);
    // A nibble of sector 4's data becomes 0xFF & ~0x08 = F7, then 0xD5, which no data
    // value is: the checksum cannot save it.
    const uint32_t nibble = whole->Sectors[4].Data_Cell + 8 * 100;
    for (int bit = 0; bit < 8; ++bit)
        cells.Set(nibble + static_cast<uint32_t>(bit), (0xD5 >> (7 - bit)) & 1);
    const auto read = Decoded(cells);
    ASSERT_EQ(read->Sector_Count, 16);
    EXPECT_EQ(read->Sectors[4].Data, Data_Field::Bad);
    EXPECT_EQ(read->Sectors[5].Data, Data_Field::Good);
}

TEST(Gcr, CountsTheAddressFieldsOfAThirteenSectorDisk) {
    Gcr_Track track = Apple_Track();
    track.Thirteen_Sector = true;
    track.Sectors.resize(13);
    const auto read = Decoded(encoders::Encode_Gcr_Track(track));
    EXPECT_EQ(read->Sector_Count, 0);
    EXPECT_EQ(read->Thirteen_Sector_Ids, 13);
    EXPECT_EQ(read->Orphan_Count, 13);  // their data fields have no 16-sector address
}

TEST(Gcr, TakesBitsOfAnySizeWithoutReadingPastThem) {
    const encoders::Cells cells = encoders::Encode_Gcr_Track(Apple_Track());
    auto read = std::make_unique<Track_Read>();
    for (uint32_t count : {0u, 1u, 7u, 8u, 9u, 64u, 3000u, cells.Bit_Count - 1}) {
        for (bool circular : {false, true}) {
            decode::Decode_Gcr({std::span(cells.Bytes).first((count + 7) / 8), count, circular},
                               *read);
            EXPECT_LE(read->Sector_Count, 16);
        }
    }
    // All zeros, all ones, round and round.
    const std::vector<uint8_t> zeros(100, 0), ones(100, 0xFF);
    for (const auto* bytes : {&zeros, &ones}) {
        decode::Decode_Gcr({*bytes, 800, true}, *read);
        EXPECT_EQ(read->Sector_Count, 0);
    }
}

}  // namespace
