#include "decode/mfm.h"

#include <gtest/gtest.h>

#include <string_view>

#include "decode/crc16.h"
#include "decode_support.h"
#include "encoders/mfm_encoder.h"

namespace {

using decode::Data_Field;
using decode::Sector_Address;
using decode::Track_Read;
using decode_test::Sector_Bytes;
using encoders::Mfm_Track;

Mfm_Track Pc_Track(int cylinder = 5, int head = 1) {
    Mfm_Track track;
    for (uint8_t id = 1; id <= 8; ++id) {
        track.Sectors.push_back(
            {.Address = {static_cast<uint8_t>(cylinder), static_cast<uint8_t>(head), id, 2},
             .Bytes = Sector_Bytes(id)});
    }
    return track;
}

std::unique_ptr<Track_Read> Decoded(const encoders::Cells& cells, bool circular = false) {
    auto read = std::make_unique<Track_Read>();
    decode::Decode_Mfm(cells.Stream(circular), *read);
    return read;
}

TEST(Crc16, IsTheFloppyControllersCcittWithItsCheckValue) {
    constexpr std::string_view check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check.data());
    EXPECT_EQ(decode::Crc16(decode::Crc16_Start, {bytes, check.size()}), 0x29B1);
    // An ID field of cylinder 0, head 0, sector 1, 512 bytes, as every PC floppy has it.
    const uint8_t id[] = {0xA1, 0xA1, 0xA1, 0xFE, 0, 0, 1, 2};
    EXPECT_EQ(decode::Crc16(decode::Crc16_Start, id), 0xCA6F);
}

TEST(Mfm, ReadsEveryFieldOfAPcFloppyTrackInOrder) {
    const Mfm_Track track = Pc_Track();
    const auto read = Decoded(encoders::Encode_Mfm_Track(track));
    ASSERT_EQ(read->Sector_Count, 8);
    uint32_t last_cell = 0;
    for (int i = 0; i < 8; ++i) {
        const decode::Sector_Read& s = read->Sectors[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.Address, track.Sectors[i].Address);
        EXPECT_TRUE(s.Id_Good);
        EXPECT_EQ(s.Data, Data_Field::Good);
        EXPECT_FALSE(s.Deleted);
        const auto data = read->Data(s);
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), track.Sectors[i].Bytes);
        // The data mark 44 bytes after the ID mark, the sectors in the order they lie.
        EXPECT_EQ(s.Data_Cell - s.Id_Cell, 44u * 16);
        EXPECT_GT(s.Id_Cell, last_cell);
        last_cell = s.Data_Cell;
    }
    EXPECT_EQ(read->Orphan_Count, 0);
}

TEST(Mfm, ReportsEachFaultOfAFieldAsFound) {
    struct Case {
        const char* Name;
        void (*Damage)(encoders::Mfm_Sector&);
        bool Id_Good;
        Data_Field Data;
        bool Deleted;
    };
    const Case cases[] = {
        {"deleted data", [](encoders::Mfm_Sector& s) { s.Deleted = true; }, true, Data_Field::Good,
         true},
        {"wrong data CRC", [](encoders::Mfm_Sector& s) { s.Bad_Data_Crc = true; }, true,
         Data_Field::Bad, false},
        {"wrong ID CRC", [](encoders::Mfm_Sector& s) { s.Bad_Id_Crc = true; }, false,
         Data_Field::Good, false},
        {"no data field", [](encoders::Mfm_Sector& s) { s.No_Data = true; }, true,
         Data_Field::Missing, false},
        {"1024 bytes",
         [](encoders::Mfm_Sector& s) {
             s.Address.Size_Code = 3;
             s.Bytes = Sector_Bytes(40, 1024);
         },
         true, Data_Field::Good, false},
        {"bytes fewer than its size code says",
         [](encoders::Mfm_Sector& s) { s.Address.Size_Code = 3; }, true, Data_Field::Bad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Mfm_Track track = Pc_Track();
        c.Damage(track.Sectors[3]);
        const auto read = Decoded(encoders::Encode_Mfm_Track(track));
        ASSERT_EQ(read->Sector_Count, 8);
        const decode::Sector_Read& s = read->Sectors[3];
        EXPECT_EQ(s.Address, track.Sectors[3].Address);
        EXPECT_EQ(s.Id_Good, c.Id_Good);
        EXPECT_EQ(s.Data, c.Data);
        EXPECT_EQ(s.Deleted, c.Deleted);
        if (c.Data == Data_Field::Good) {
            const auto data = read->Data(s);
            EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), track.Sectors[3].Bytes);
        }
        for (int i : {2, 4})
            EXPECT_EQ(read->Sectors[i].Data, Data_Field::Good) << i;
    }
}

TEST(Mfm, TellsADataFieldWithoutItsIdApart) {
    Mfm_Track track = Pc_Track();
    track.Sectors[5].No_Id = true;
    const auto read = Decoded(encoders::Encode_Mfm_Track(track));
    ASSERT_EQ(read->Sector_Count, 7);
    EXPECT_EQ(read->Sectors[5].Address.Sector, 7);
    EXPECT_EQ(read->Sectors[4].Data, Data_Field::Good);  // not taken by sector 5's ID
    ASSERT_EQ(read->Orphan_Count, 1);
    EXPECT_GT(read->Orphan_Cells[0], read->Sectors[4].Data_Cell);
    EXPECT_LT(read->Orphan_Cells[0], read->Sectors[5].Id_Cell);
}

TEST(Mfm, ReadsAFieldRoundTheEndOfACircularTrack) {
    const Mfm_Track track = Pc_Track();
    const encoders::Cells cells = encoders::Encode_Mfm_Track(track);
    const auto whole = Decoded(cells);
    // Start the track in the middle of sector 3's data, then just after its data mark, and
    // in the middle of its ID: once round, every field is read once, in whole.
    const uint32_t data_mark = whole->Sectors[2].Data_Cell;
    for (uint32_t start : {data_mark + 2000, data_mark + 20, whole->Sectors[2].Id_Cell + 40}) {
        SCOPED_TRACE(start);
        const encoders::Cells rotated = cells.Rotated(start);
        const auto read = Decoded(rotated, true);
        EXPECT_EQ(read->Orphan_Count, 0);
        ASSERT_EQ(read->Sector_Count, 8);
        for (int i = 0; i < 8; ++i) {
            const decode::Sector_Read& s = read->Sectors[i];
            EXPECT_EQ(s.Data, Data_Field::Good) << int{s.Address.Sector};
            const auto data = read->Data(s);
            EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()),
                      track.Sectors[s.Address.Sector - 1].Bytes);
            EXPECT_LT(s.Data_Cell, rotated.Bit_Count);
        }
        // Read as a revolution instead, the field cut by the end is short.
        const auto cut = Decoded(rotated, false);
        int good = 0;
        for (const decode::Sector_Read& s : cut->Reads())
            good += s.Data == Data_Field::Good;
        EXPECT_EQ(good, 7);
    }
}

TEST(Mfm, TakesCellsOfAnySizeWithoutReadingPastThem) {
    const encoders::Cells cells = encoders::Encode_Mfm_Track(Pc_Track());
    auto read = std::make_unique<Track_Read>();
    for (uint32_t count : {0u, 1u, 16u, 63u, 64u, 65u, 5000u, cells.Bit_Count}) {
        for (bool circular : {false, true}) {
            decode::Decode_Mfm({std::span(cells.Bytes).first((count + 7) / 8), count, circular},
                               *read);
            EXPECT_LE(read->Sector_Count, 8);
        }
    }
    // A bit count past the bytes is cut to them.
    decode::Decode_Mfm({std::span(cells.Bytes).first(100), 1u << 31, true}, *read);
    EXPECT_EQ(read->Sector_Count, 0);
}

}  // namespace
