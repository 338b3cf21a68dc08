#include "convert/field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The disk's reads and the host's writes of a run, in the order they came: a field moves
// runs of bytes up to a block boundary at a time, and must make the same calls as one that
// moves a byte at a time, at the same bytes, up to the fatal stop.
class Logged_Files : public platform::Posix_Host_Files {
  public:
    explicit Logged_Files(std::vector<std::string>& log) : Log_(log) {}
    int Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) override {
        Log_.push_back("write " + std::to_string(count));
        return Posix_Host_Files::Write(fd, bytes, count, written);
    }

  private:
    std::vector<std::string>& Log_;
};

class Logged_Disk : public platform::Memory_Disk {
  public:
    Logged_Disk(const std::vector<uint8_t>& image, std::vector<std::string>& log)
        : Memory_Disk(image), Log_(log) {}
    uint8_t Read_Sector(int cylinder, int head, int sector, uint8_t* buffer) override {
        Log_.push_back("read " + std::to_string(cylinder) + "/" + std::to_string(head) + "/" +
                       std::to_string(sector));
        return Memory_Disk::Read_Sector(cylinder, head, sector, buffer);
    }

  private:
    std::vector<std::string>& Log_;
};

struct Logged_Parts {
    Logged_Parts(const builder::Volume_Builder& volume)
        : Files(Log), Disk(volume.Raw_Image(), Log) {
        Files.Set_Current_Directory(Dir.Path());
    }
    test_support::Temp_Dir Dir;
    std::vector<std::string> Log;
    Logged_Files Files;
    Logged_Disk Disk;
    platform::Scripted_Input Input;
};

struct Logged {
    std::vector<std::string> Calls;  // and the stop, and where the streams stand after it
    std::vector<uint8_t> Output;     // the file and the bytes still pending
};

// The streams opened on a file of `blocks` blocks of patterned bytes, skip_in bytes taken
// and skip_out bytes put first, so that the field starts off the block boundaries; then
// the body, and what it did.
Logged Logged_Field(int blocks, int skip_in, int skip_out,
                    const std::function<void(volume::Volume&)>& body) {
    builder::Volume_Builder b;
    std::vector<uint8_t> file(static_cast<size_t>(blocks) * 512);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<uint8_t>(i * 7 + i / 512);
    b.Add_File("SOURCE.DATA", builder::Kind::Data, file);
    Logged_Parts parts(b);
    volume::Emulated_Run run({.Files = parts.Files, .Input = parts.Input, .Drive_A = &parts.Disk});
    volume::Volume& v = run.Volume;
    volume::Conversion_State& s = v.Conversion;
    s.Start_Block = b.Entry_At(1).First_Block;
    s.Last_Block = static_cast<int16_t>(b.Entry_At(1).End_Block - 1);
    s.Current_Block = s.Start_Block;
    volume::Read_Block(v);
    v.Units.Filhan.Create_File(units::LString<80>("OUT"), 0, s.Out_Handle, v.Io_Error);
    s.Out_Index = 1;
    for (int i = 0; i < skip_in; ++i)
        volume::Get_Byte(v);
    for (int i = 0; i < skip_out; ++i)
        volume::Put_Byte(v, 0xAA);
    parts.Log.clear();
    try {
        body(v);
    } catch (const volume::Fatal_Stop&) {
        parts.Log.push_back("stop");
    }
    Logged logged{parts.Log, {}};
    logged.Calls.push_back("at block " + std::to_string(s.Current_Block) + " byte " +
                           std::to_string(s.In_Index) + ", out " + std::to_string(s.Out_Index));
    const std::vector<uint8_t> pending(s.Out_Buffer, s.Out_Buffer + s.Out_Index - 1);
    v.Units.Filhan.Close_File(s.Out_Handle, v.Io_Error);
    logged.Output = test_support::Read_Host_File(parts.Dir.File("OUT"));
    logged.Output.insert(logged.Output.end(), pending.begin(), pending.end());
    return logged;
}

TEST(Field_Runs, Make_The_Calls_Of_A_Byte_At_A_Time) {
    struct Case {
        const char* Name;
        Field_Kind Kind;
        int16_t Len;
        int Blocks, Skip_In, Skip_Out;
    };
    const Case cases[] = {
        {"copy across both boundaries", Copy, 1300, 4, 3, 500},
        {"copy, boundaries together", Copy, 1024, 4, 512, 511},
        {"copy into the fatal stop", Copy, 1000, 2, 100, 7},
        {"narrow, words split by blocks", Narrow, 2000, 6, 1, 511},
        {"narrow, whole words", Narrow, 1500, 4, 0, 200},
        {"narrow into the stop in a split word", Narrow, 1100, 2, 1, 30},
        {"zero fill", Zero, 1000, 1, 0, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto by_runs = Logged_Field(c.Blocks, c.Skip_In, c.Skip_Out, [&](volume::Volume& v) {
            Convert_Field(v, c.Len, c.Kind);
        });
        const auto by_bytes = Logged_Field(c.Blocks, c.Skip_In, c.Skip_Out, [&](volume::Volume& v) {
            switch (c.Kind) {
                case Copy:
                    for (int i = 0; i < c.Len; ++i)
                        volume::Put_Byte(v, volume::Get_Byte(v));
                    break;
                case Narrow:
                    for (int i = 0; i < c.Len / 2; ++i) {
                        volume::Put_Byte(v, volume::Get_Byte(v));
                        volume::Get_Byte(v);
                    }
                    break;
                default:
                    for (int i = 0; i < c.Len; ++i)
                        volume::Put_Byte(v, 0);
                    break;
            }
        });
        EXPECT_EQ(by_runs.Calls, by_bytes.Calls);
        EXPECT_TRUE(by_runs.Output == by_bytes.Output);
        EXPECT_GT(by_runs.Calls.size(), 2u);  // it read or wrote blocks
    }
}

}  // namespace
