#include "decode/merge.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "decode_support.h"

namespace {

using decode::Data_Field;
using decode::Merged_Track;
using decode::Sector_Address;
using decode::Sector_Outcome;
using decode::Track_Read;

constexpr Sector_Address Sector_3{2, 1, 3, 2};

// A sector as a read found it, at the end of the read.
void Put(Track_Read& read, Sector_Address address, Data_Field data,
         const std::vector<uint8_t>& bytes = {}, bool id_good = true, bool deleted = false) {
    decode::Sector_Read* s = read.Add_Sector();
    ASSERT_NE(s, nullptr);
    s->Address = address;
    s->Id_Good = id_good;
    s->Data = data;
    s->Deleted = deleted;
    s->Data_Offset = read.Bytes_Used;
    s->Data_Size = static_cast<uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), read.Bytes.begin() + read.Bytes_Used);
    read.Bytes_Used += s->Data_Size;
}

struct Merge {
    explicit Merge(size_t reads) : Reads(decode_test::Reads(reads)), Count(reads) {}
    const decode::Merged_Sector& Of(Sector_Address address) {
        decode::Merge_Reads({Reads.get(), Count}, Merged);
        for (const decode::Merged_Sector& m : Merged.All())
            if (m.Address == address)
                return m;
        ADD_FAILURE() << "no sector " << int{address.Sector};
        return Merged.Sectors[0];
    }
    std::vector<uint8_t> Kept(const decode::Merged_Sector& m) const {
        const auto bytes = decode::Kept_Bytes(m, {Reads.get(), Count});
        return {bytes.begin(), bytes.end()};
    }
    std::unique_ptr<Track_Read[]> Reads;
    size_t Count;
    Merged_Track Merged;
};

TEST(Merge, KeepsTheFirstGoodCopyAndSaysOnWhichReadItCame) {
    const std::vector<uint8_t> bytes = decode_test::Sector_Bytes(3);
    {
        Merge m(3);
        for (int r = 0; r < 3; ++r)
            Put(m.Reads[r], Sector_3, Data_Field::Good, bytes);
        const decode::Merged_Sector& s = m.Of(Sector_3);
        EXPECT_EQ(s.Outcome, Sector_Outcome::Good);
        EXPECT_EQ(s.Seen, 3);
        EXPECT_EQ(s.Good_Copies, 3);
        EXPECT_EQ(s.Kept_Read, 0);
        EXPECT_TRUE(s.Readable());
    }
    {
        // Bad on the first read, not seen on the second, good on the third.
        Merge m(3);
        Put(m.Reads[0], Sector_3, Data_Field::Bad, decode_test::Sector_Bytes(4));
        Put(m.Reads[2], Sector_3, Data_Field::Good, bytes);
        const decode::Merged_Sector& s = m.Of(Sector_3);
        EXPECT_EQ(s.Outcome, Sector_Outcome::Recovered);
        EXPECT_EQ(s.Seen, 2);
        EXPECT_EQ(s.Good_Copies, 1);
        EXPECT_EQ(s.Kept_Read, 2);
        EXPECT_EQ(m.Kept(s), bytes);
        EXPECT_EQ(m.Merged.Reads, 3);
    }
}

TEST(Merge, CallsGoodCopiesThatDifferAConflictAndKeepsTheFirst) {
    const std::vector<uint8_t> first = decode_test::Sector_Bytes(3);
    std::vector<uint8_t> other = first;
    other[200] ^= 1;
    for (bool differ_in_mark : {false, true}) {
        Merge m(3);
        Put(m.Reads[0], Sector_3, Data_Field::Bad, other);
        Put(m.Reads[1], Sector_3, Data_Field::Good, first);
        Put(m.Reads[2], Sector_3, Data_Field::Good, differ_in_mark ? first : other, true,
            differ_in_mark);
        const decode::Merged_Sector& s = m.Of(Sector_3);
        EXPECT_EQ(s.Outcome, Sector_Outcome::Conflict);
        EXPECT_EQ(s.Kept_Read, 1);
        EXPECT_FALSE(s.Deleted);
        EXPECT_EQ(m.Kept(s), first);
        EXPECT_TRUE(s.Readable());
    }
}

TEST(Merge, KeepsTheBadCopyTheOthersAgreeWithMost) {
    // Each read gets other bytes wrong; the middle one agrees most with the other two.
    const std::vector<uint8_t> sound = decode_test::Sector_Bytes(3);
    std::vector<uint8_t> a = sound, b = sound, c = sound;
    for (int i = 0; i < 10; ++i)
        a[i] ^= 0xFF;
    b[0] ^= 0xFF;
    for (int i = 100; i < 110; ++i)
        c[i] ^= 0xFF;
    Merge m(3);
    Put(m.Reads[0], Sector_3, Data_Field::Bad, a);
    Put(m.Reads[1], Sector_3, Data_Field::Bad, b, true, true);
    Put(m.Reads[2], Sector_3, Data_Field::Bad, c);
    const decode::Merged_Sector& s = m.Of(Sector_3);
    EXPECT_EQ(s.Outcome, Sector_Outcome::Bad);
    EXPECT_FALSE(s.Readable());
    EXPECT_EQ(s.Kept_Read, 1);
    EXPECT_TRUE(s.Deleted);
    EXPECT_EQ(m.Kept(s), b);
}

TEST(Merge, TellsIdsWithoutDataAndLeavesOutIdsThatDoNotRead) {
    Merge m(2);
    Put(m.Reads[0], Sector_3, Data_Field::Missing);
    Put(m.Reads[1], Sector_3, Data_Field::Missing);
    // An ID whose CRC is wrong names no sector, whatever its bytes say.
    Put(m.Reads[1], {2, 1, 4, 2}, Data_Field::Good, decode_test::Sector_Bytes(4), false);
    const decode::Merged_Sector& s = m.Of(Sector_3);
    EXPECT_EQ(s.Outcome, Sector_Outcome::No_Data);
    EXPECT_EQ(s.Seen, 2);
    EXPECT_TRUE(m.Kept(s).empty());
    EXPECT_EQ(m.Merged.Sector_Count, 1);
}

TEST(Merge, ListsSectorsInTheOrderTheyWereFirstReadAndNoMoreReadsThanItTakes) {
    Merge m(decode::Max_Merged_Reads + 1);
    for (uint8_t id : {5, 1, 3})
        Put(m.Reads[1], {0, 0, id, 2}, Data_Field::Good, decode_test::Sector_Bytes(id));
    Put(m.Reads[2], {0, 0, 2, 2}, Data_Field::Good, decode_test::Sector_Bytes(2));
    Put(m.Reads[decode::Max_Merged_Reads], {0, 0, 9, 2}, Data_Field::Good,
        decode_test::Sector_Bytes(9));
    m.Of({0, 0, 5, 2});
    ASSERT_EQ(m.Merged.Sector_Count, 4);
    const uint8_t order[] = {5, 1, 3, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.Merged.Sectors[i].Address.Sector, order[i]);
    EXPECT_EQ(m.Merged.Reads, decode::Max_Merged_Reads);
    EXPECT_EQ(m.Merged.Sectors[0].Outcome, Sector_Outcome::Recovered);
}

}  // namespace
