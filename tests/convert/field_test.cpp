#include "convert/field.h"

#include <gtest/gtest.h>

#include "convert_support.h"

namespace {

using convert::Convert_Field;
using convert::Field_Kind;
using convert_test::Bytes;
using convert_test::Run_Streams;

struct Field_Case {
    const char* Name;
    Field_Kind Kind;
    int16_t Len;
    uint16_t Version;
    std::vector<uint8_t> Source;
    std::vector<uint8_t> Expected;
    long Taken;
};
void PrintTo(const Field_Case& c, std::ostream* os) {
    *os << c.Name;
}

class Field : public testing::TestWithParam<Field_Case> {};

TEST_P(Field, Converts_As_Tabled) {
    const Field_Case& c = GetParam();
    auto r = Run_Streams(
        c.Source, [&](volume::Volume& v) { Convert_Field(v, c.Len, c.Kind); }, c.Version);
    EXPECT_EQ(r.Output, c.Expected);
    EXPECT_EQ(r.Taken, c.Taken);
}

constexpr Field_Kind Narrow = Field_Kind::Field_Narrow;
constexpr Field_Kind Copy = Field_Kind::Field_Copy;
constexpr Field_Kind Six = Field_Kind::Field_Unpack_Six;
constexpr Field_Kind Four = Field_Kind::Field_Unpack_Four;
constexpr Field_Kind Zero = Field_Kind::Field_Zero;

INSTANTIATE_TEST_SUITE_P(
    Kinds, Field,
    testing::Values(
        // Each word becomes its low byte; an odd length leaves its last byte in the source.
        Field_Case{"Narrow_10", Narrow, 10, 12,
                   Bytes({1, 0x81, 2, 0x82, 3, 0x83, 4, 0x84, 5, 0x85}), Bytes({1, 2, 3, 4, 5}),
                   10},
        Field_Case{"Narrow_Odd", Narrow, 5, 12, Bytes({1, 9, 2, 9, 3, 9}), Bytes({1, 2}), 4},
        Field_Case{"Narrow_One", Narrow, 1, 12, Bytes({1, 9}), {}, 0},
        Field_Case{"Narrow_Negative", Narrow, -4, 12, Bytes({1, 9}), {}, 0},
        Field_Case{"Copy_3", Copy, 3, 12, Bytes({0, 0xFF, 0x10, 0x20}), Bytes({0, 0xFF, 0x10}), 3},
        Field_Case{"Copy_Negative", Copy, -1, 12, Bytes({7}), {}, 0},
        // Bit 0, bit 1, bits 2-3, bit 4 (only from version 10 and when bits 2-3 are set),
        // bit 5, 0; bits 6 and 7 and the high byte go nowhere.
        Field_Case{"Six_Version_12", Six, 2, 12, Bytes({0x3C, 0x00}), Bytes({0, 0, 3, 1, 1, 0}), 2},
        Field_Case{"Six_Version_10", Six, 2, 10, Bytes({0x3C, 0x00}), Bytes({0, 0, 3, 1, 1, 0}), 2},
        Field_Case{"Six_Version_9", Six, 2, 9, Bytes({0x3C, 0x00}), Bytes({0, 0, 3, 0, 1, 0}), 2},
        Field_Case{"Six_No_Bits_2_3", Six, 2, 12, Bytes({0x30, 0xFF}), Bytes({0, 0, 0, 0, 1, 0}),
                   2},
        Field_Case{"Six_All_Bits", Six, 2, 12, Bytes({0xFF, 0xFF}), Bytes({1, 1, 3, 1, 1, 0}), 2},
        Field_Case{"Six_Two_Words_Odd_Len", Six, 5, 12, Bytes({0x01, 0, 0x02, 0, 0x77}),
                   Bytes({1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), 4},
        Field_Case{"Four", Four, 2, 12, Bytes({0xF5, 0x3C}), Bytes({1, 0, 1, 15}), 2},
        Field_Case{"Four_Len_Unused", Four, 0, 12, Bytes({0x0A, 0xFF}), Bytes({0, 1, 2, 0}), 2},
        // The zero fill: 512 means the block has just been written.
        Field_Case{"Zero_512", Zero, 512, 12, {}, {}, 0},
        Field_Case{"Zero_0", Zero, 0, 12, {}, {}, 0},
        Field_Case{"Zero_Negative", Zero, -5, 12, {}, {}, 0},
        Field_Case{"Zero_1", Zero, 1, 12, {}, Bytes({0}), 0},
        Field_Case{"Zero_511", Zero, 511, 12, {}, std::vector<uint8_t>(511, 0), 0}),
    [](const testing::TestParamInfo<Field_Case>& info) { return std::string(info.param.Name); });

// The table: twelve entries of a word, a byte and ten bytes, one byte between entries. The
// word is divided as a signed number, so bit 15 changes the unpacked values.
TEST(Field_Table, Unpacks_Twelve_Entries_With_Signed_Divisions) {
    const int words[12][2] = {{0x34, 0x12}, {0xFF, 0x7F}, {0xFF, 0xFF}, {0x01, 0x80},
                              {0x00, 0x00}, {0x00, 0x80}, {0x07, 0x00}, {0xF8, 0x03},
                              {0x00, 0x7C}, {0xFE, 0xFF}, {0x08, 0xFC}, {0x55, 0x55}};
    const uint8_t expected[12][4] = {{0, 2, 70, 4}, {1, 3, 127, 31}, {1, 0, 0, 0}, {1, 1, 1, 1},
                                     {0, 0, 0, 0},  {0, 0, 0, 0},    {1, 3, 0, 0}, {0, 0, 127, 0},
                                     {0, 0, 0, 31}, {0, 3, 0, 0},    {0, 0, 1, 0}, {1, 2, 42, 21}};
    std::vector<uint8_t> source;
    for (int r = 0; r < 12; ++r) {
        if (r > 0)
            source.push_back(static_cast<uint8_t>(0xA0 + r));  // between entries
        source.push_back(static_cast<uint8_t>(words[r][0]));
        source.push_back(static_cast<uint8_t>(words[r][1]));
        source.push_back(static_cast<uint8_t>(0xC0 + r));  // masked to its low six bits
        for (int i = 0; i < 10; ++i)
            source.push_back(static_cast<uint8_t>(r * 16 + i));
    }
    ASSERT_EQ(source.size(), 167u);
    source.push_back(0x99);  // the byte after the last entry is the layout's

    auto r = Run_Streams(source,
                         [](volume::Volume& v) { Convert_Field(v, 168, Field_Kind::Field_Table); });
    ASSERT_EQ(r.Output.size(), 191u);
    EXPECT_EQ(r.Taken, 167);
    for (int e = 0; e < 12; ++e) {
        SCOPED_TRACE(e);
        const size_t at = e == 0 ? 0 : 15 + 16 * static_cast<size_t>(e - 1);
        const std::vector<uint8_t> got(
            r.Output.begin() + static_cast<long>(at),
            r.Output.begin() + static_cast<long>(at) + (e == 0 ? 15 : 16));
        std::vector<uint8_t> want;
        if (e > 0)
            want.push_back(static_cast<uint8_t>(0xA0 + e));
        want.insert(want.end(), expected[e], expected[e] + 4);
        want.push_back(static_cast<uint8_t>((0xC0 + e) & 63));
        for (int i = 0; i < 10; ++i)
            want.push_back(static_cast<uint8_t>(e * 16 + i));
        EXPECT_EQ(got, want);
    }
}

// Runs of one kind after another share the streams: the byte an odd length leaves behind is
// the next field's first.
TEST(Field_Sequence, Odd_Length_Leaves_Its_Byte_For_The_Next_Field) {
    auto r = Run_Streams(Bytes({1, 9, 2, 9, 7, 8}), [](volume::Volume& v) {
        Convert_Field(v, 5, Field_Kind::Field_Narrow);
        Convert_Field(v, 2, Field_Kind::Field_Copy);
    });
    EXPECT_EQ(r.Output, Bytes({1, 2, 7, 8}));
}

// Copies across a block boundary take the next block's bytes in order.
TEST(Field_Sequence, Copy_Crosses_Blocks) {
    std::vector<uint8_t> source(1300);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    auto r = Run_Streams(source,
                         [](volume::Volume& v) { Convert_Field(v, 1300, Field_Kind::Field_Copy); });
    EXPECT_EQ(r.Output, source);
}

}  // namespace
