#include "convert/data_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "convert_support.h"

namespace {

using convert_test::Bytes;
using convert_test::Screen_At;
using convert_test::Slice;
using Body = std::vector<uint8_t>;
using namespace std::string_view_literals;

const units::LString<80> Out_Name("OUT.DAT");

// Source and output sizes of the layouts.
long Sa_Setup_Source(int version, int groups) {
    const long tail = version == 7 ? 0 : version == 8 ? 2 + 350 : 10 + 350;
    return (version == 7 ? 236 : 238) + 42L * groups + 62 + 15 * 80 + 104 + tail;
}
long Sa_Setup_Output(int version, int groups) {
    return 260 + 38L * groups + 47 + 15 * 76 + 101 + 10 + (version == 7 ? 0 : 376);
}
long Sa_Data_Source(int version, long records_bytes) {
    return (version == 7 ? 8 : 100) + records_bytes;
}
long Sa_Data_Output(int version, long records_bytes) {
    return (version == 7 ? 15 : 105) + records_bytes;
}
constexpr long Ta_Setup_Source = 822, Ta_Setup_Output = 727;
constexpr long Ta_Data_Source = 2162, Ta_Data_Output = 2161;

struct Converted_File {
    std::vector<uint8_t> Source;  // the whole source file, header block first
    std::vector<uint8_t> Output;
    long Taken = 0;  // source bytes read
};

Converted_File Convert_File(const std::string& name, uint8_t version, const Body& body) {
    builder::Volume_Builder b;
    b.Add_Data_File(name, version, body);
    const builder::Entry e = b.Entry_At(1);
    test_support::Test_Run run(b);
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    convert::Convert_Data_File(run.Volume, Out_Name, 1);
    Converted_File f;
    const auto blocks = b.Logical_Blocks();
    f.Source = Slice(blocks, static_cast<size_t>(e.First_Block) * 512, 512 + body.size());
    f.Output = run.Output("OUT.DAT");
    const auto& s = run.Volume.Conversion;
    f.Taken = (long{s.Current_Block} - 1 - e.First_Block) * 512 + s.In_Index - 1;
    EXPECT_FALSE(s.Problem_Reported());
    return f;
}

// The checks below look at the section boundaries of each layout: the first bytes of a
// section, the values put in place of source fields, and where the next part begins.
void Check_Sa_Setup(const Body& out, const Body& src, int version, int groups) {
    SCOPED_TRACE("SA setup");
    EXPECT_EQ(Slice(out, 0, 10), Slice(src, 0, 10));
    if (version == 7) {
        EXPECT_EQ(Slice(out, 256, 2), Bytes({255, 0}));
        EXPECT_EQ(Slice(out, 258, 1), Slice(src, 232, 1));
    } else {
        EXPECT_EQ(Slice(out, 256, 2), Slice(src, 232, 2));
        EXPECT_EQ(Slice(out, 258, 1), Slice(src, 234, 1));
    }
    const size_t a_src = version == 7 ? 236 : 238;
    for (int g = 0; g < groups; ++g) {
        EXPECT_EQ(Slice(out, 260 + 38 * g, 2), Slice(src, a_src + 42 * g, 2)) << "group " << g;
    }
    EXPECT_EQ(Slice(out, 260 + 38 * (groups - 1), 2), Bytes({0, 0})) << "last group word";
    const size_t c_out = 260 + 38 * groups, c_src = a_src + 42 * groups;
    EXPECT_EQ(Slice(out, c_out, 20), Slice(src, c_src, 20));
    for (size_t d = 0; d < 15; ++d) {
        SCOPED_TRACE("section D " + std::to_string(d));
        const size_t o = c_out + 47 + 76 * d, i = c_src + 62 + 80 * d;
        EXPECT_EQ(Slice(out, o, 2), Bytes({src[i], src[i + 2]}));
        EXPECT_EQ(Slice(out, o + 2, 2), Slice(src, i + 4, 2));
        EXPECT_EQ(Slice(out, o + 4, 2), Bytes({src[i + 6] & 1, 0}));
        EXPECT_EQ(Slice(out, o + 6, 2), Slice(src, i + 8, 2));
        const int u = src[i + 14];
        EXPECT_EQ(Slice(out, o + 10, 4), Bytes({u & 1, u >> 1 & 1, u >> 2 & 3, u >> 4}));
        EXPECT_EQ(Slice(out, o + 29, 1), Bytes({0}));
        EXPECT_EQ(Slice(out, o + 30, 46), Slice(src, i + 34, 46));
    }
    const size_t e_out = c_out + 47 + 15 * 76, e_src = c_src + 62 + 15 * 80;
    EXPECT_EQ(Slice(out, e_out + 21, 6), Body(6, 0));
    EXPECT_EQ(Slice(out, e_out + 27, 34), Slice(src, e_src + 30, 34));
    const size_t f_out = e_out + 101, f_src = e_src + 104;
    EXPECT_EQ(Slice(out, f_out - 40, 40), Slice(src, f_src - 40, 40)) << "end of section E";
    if (version == 7) {
        EXPECT_EQ(Slice(out, f_out, 10), Body(10, 0));
        return;
    }
    if (version == 8) {
        EXPECT_EQ(Slice(out, f_out, 10), Bytes("\x09"
                                               "Any Value"));
    } else {
        EXPECT_EQ(Slice(out, f_out, 10), Slice(src, f_src, 10));
    }
    const size_t g_out = f_out + 10, g_src = f_src + (version == 8 ? 2 : 10);
    EXPECT_EQ(Slice(out, g_out + 1, 340), Slice(src, g_src + 2, 340));
    EXPECT_EQ(Slice(out, g_out + 345, 31), Bytes("\0\0\x05"
                                                 "100.0\x01\0\x09\x09"
                                                 "Any Value\x09"
                                                 "Any Value"sv));
}

void Check_Sa_Data(const Body& out, const Body& src, int version) {
    SCOPED_TRACE("SA data");
    EXPECT_EQ(Slice(out, 0, 4), Slice(src, 0, 4));
    EXPECT_EQ(Slice(out, 4, 1), Slice(src, 4, 1));
    EXPECT_EQ(Slice(out, 5, 2), Slice(src, 6, 2));
    EXPECT_EQ(Slice(out, 7, 7), Bytes({0, 0, 0, 0, 0, 2, 0}));
    const int16_t first = static_cast<int16_t>(src[0] | src[1] << 8);
    const int16_t last = static_cast<int16_t>(src[2] | src[3] << 8);
    const int16_t n = static_cast<int16_t>(src[6] | src[7] << 8);
    const size_t records = last < first ? 0 : static_cast<size_t>(last - first + 1) * (2 * n + 1);
    if (version == 7) {
        EXPECT_EQ(Slice(out, 14, 1), Bytes({255}));
        EXPECT_EQ(Slice(out, 15, records), Slice(src, 8, records));
    } else {
        EXPECT_EQ(Slice(out, 14, 1), Slice(src, 8, 1));
        EXPECT_EQ(Slice(out, 15, 90), Slice(src, 10, 90));
        EXPECT_EQ(Slice(out, 105, records), Slice(src, 100, records));
    }
}

void Check_Ta_Setup(const Body& out, const Body& src) {
    SCOPED_TRACE("TA setup");
    EXPECT_EQ(Slice(out, 0, 10), Slice(src, 0, 10));
    EXPECT_EQ(Slice(out, 368, 322), Slice(src, 460, 322));
    // The word at 786 is dropped: 788 lands at 693.
    EXPECT_EQ(Slice(out, 691, 2), Slice(src, 784, 2));
    EXPECT_EQ(Slice(out, 693, 34), Slice(src, 788, 34));
}

void Check_Ta_Data(const Body& out, const Body& src) {
    SCOPED_TRACE("TA data");
    EXPECT_EQ(Slice(out, 0, 1), Slice(src, 0, 1));
    EXPECT_EQ(Slice(out, 1, 2160), Slice(src, 2, 2160));
}

struct File_Case {
    std::string Suffix;
    int Version;
    int Groups = 1;                      // SA setup
    int16_t First = 1, Last = 3, N = 4;  // SA data
};
void PrintTo(const File_Case& c, std::ostream* os) {
    *os << c.Suffix << " version " << c.Version;
}

class Data_File : public testing::TestWithParam<File_Case> {};

TEST_P(Data_File, Converts_Header_Layouts_And_Zero_Fill) {
    const File_Case& c = GetParam();
    const auto version = static_cast<uint8_t>(c.Version);
    const bool sa_setup = c.Suffix == "SASU" || c.Suffix == "STSU";
    const bool sa_data = c.Suffix == "SADA" || c.Suffix == "STDA";
    const bool ta_setup = c.Suffix == "TASU" || c.Suffix == "STSU";
    const bool ta_data = c.Suffix == "TADA" || c.Suffix == "STDA";
    const long records = c.Last < c.First ? 0 : long{c.Last - c.First + 1} * (2 * c.N + 1);

    Body body, sa_src, ta_src;
    long sa_in = 0, sa_out = 0, ta_in = 0, ta_out = 0;
    if (sa_setup) {
        sa_src = builder::Sa_Setup_Body(version, c.Groups, 11);
        sa_in = Sa_Setup_Source(c.Version, c.Groups);
        sa_out = Sa_Setup_Output(c.Version, c.Groups);
    }
    if (sa_data) {
        sa_src = builder::Sa_Data_Body(version, c.First, c.Last, c.N, 12);
        sa_in = Sa_Data_Source(c.Version, records);
        sa_out = Sa_Data_Output(c.Version, records);
    }
    if (ta_setup) {
        ta_src = builder::Ta_Setup_Body(13);
        ta_in = Ta_Setup_Source;
        ta_out = Ta_Setup_Output;
    }
    if (ta_data) {
        ta_src = builder::Ta_Data_Body(14);
        ta_in = Ta_Data_Source;
        ta_out = Ta_Data_Output;
    }
    ASSERT_EQ(static_cast<long>(sa_src.size()), sa_in) << "sample SA body";
    ASSERT_EQ(static_cast<long>(ta_src.size()), ta_in) << "sample TA body";
    body = sa_src;
    body.insert(body.end(), ta_src.begin(), ta_src.end());

    const Converted_File f = Convert_File("FILE." + c.Suffix, version, body);
    const long used = 512 + sa_out + ta_out;
    ASSERT_EQ(static_cast<long>(f.Output.size()), (used + 511) / 512 * 512);
    EXPECT_EQ(f.Taken, 512 + sa_in + ta_in) << "source bytes read";

    // Header: version 12 and the date stamped, everything else as in the source.
    Body header = Slice(f.Source, 0, 512);
    EXPECT_EQ(header[10], version);
    header[10] = 12;
    std::copy_n("13 Dec 84", 9, header.begin() + 15);
    EXPECT_EQ(Slice(f.Output, 0, 512), header);

    const Body out = Slice(f.Output, 512, static_cast<size_t>(sa_out + ta_out));
    const Body out_ta = Slice(out, static_cast<size_t>(sa_out), static_cast<size_t>(ta_out));
    if (sa_setup)
        Check_Sa_Setup(out, sa_src, c.Version, c.Groups);
    if (sa_data)
        Check_Sa_Data(out, sa_src, c.Version);
    if (ta_setup)
        Check_Ta_Setup(out_ta, ta_src);
    if (ta_data)
        Check_Ta_Data(out_ta, ta_src);

    const Body fill = Slice(f.Output, static_cast<size_t>(used), f.Output.size() - used);
    EXPECT_EQ(fill, Body(fill.size(), 0)) << "zero fill";
}

std::string Case_Name(const testing::TestParamInfo<File_Case>& info) {
    const File_Case& c = info.param;
    return c.Suffix + "_Version_" + std::to_string(c.Version) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, Data_File,
    testing::Values(File_Case{"SASU", 12}, File_Case{"SASU", 8}, File_Case{"SASU", 7},
                    File_Case{"SASU", 12, 4}, File_Case{"SASU", 9, 2}, File_Case{"SADA", 12},
                    File_Case{"SADA", 8}, File_Case{"SADA", 7},
                    File_Case{"SADA", 12, 1, 5, 4, 3},  // L < F: no records
                    File_Case{"SADA", 7, 1, 5, 4, 3},
                    File_Case{"SADA", 12, 1, 1, 11, 18},  // 105 + 11 x 37 = 512: no zero block
                    File_Case{"SADA", 12, 1, 1, 1, 0},    // one record of a single byte
                    File_Case{"TASU", 12}, File_Case{"TASU", 7}, File_Case{"TADA", 12},
                    File_Case{"TADA", 8},
                    // The TA part starts in the middle of a block, right after the SA part.
                    File_Case{"STSU", 12}, File_Case{"STSU", 8}, File_Case{"STSU", 7, 3},
                    File_Case{"STDA", 12}, File_Case{"STDA", 8}, File_Case{"STDA", 7, 1, -2, 2, 7}),
    Case_Name);

TEST(Data_File_Length, Tada_And_Tasu_Blocks) {
    EXPECT_EQ(Convert_File("A.TADA", 12, builder::Ta_Data_Body(1)).Output.size(), 6u * 512);
    EXPECT_EQ(Convert_File("A.TASU", 12, builder::Ta_Setup_Body(1)).Output.size(), 3u * 512);
}

// A run of one entry that is expected to be refused or to fail.
struct Refusal {
    test_support::Test_Run Run;
    explicit Refusal(const builder::Volume_Builder& b) : Run(b) {
        Run.Volume.Disk.Source_Drive = 0;
        volume::Read_Directory(Run.Volume);
        Run.Volume.Conversion.Outcome = {};
    }
    void Convert() { convert::Convert_Data_File(Run.Volume, Out_Name, 1); }
};

// The kind word is looked at before the name: kinds 0 and 8 are directory entries, and a
// negative or larger kind is a damaged one.
TEST(Data_File_Refusal, Directory_Kinds_Are_Not_Converted) {
    for (int16_t kind : {int16_t{0}, int16_t{8}, int16_t{-1}, int16_t{9}, int16_t{-32768}}) {
        for (const char* name : {"A.SASU", "NOTES.TEXT"}) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(kind));
            builder::Volume_Builder b;
            b.Add_Data_File(name, 12, builder::Sa_Setup_Body(12, 1, 1));
            b.Entry_At(1).File_Kind = kind;
            Refusal r(b);
            r.Run.Machine.Screen.Set_Cursor(5, 0);
            r.Convert();
            EXPECT_EQ(Screen_At(r.Run, 5, 0, 56),
                      "********   ERROR   (tried to write directory)  *********");
            EXPECT_EQ(r.Run.Machine.Screen.Cursor_Row(), 6);
            EXPECT_EQ(r.Run.Machine.Screen.Cursor_Column(), 0);
            EXPECT_NE(Screen_At(r.Run, 12, 18, 19), " User written file.");
            EXPECT_FALSE(r.Run.Output_Exists("OUT.DAT"));
            EXPECT_TRUE(r.Run.Volume.Conversion.Problem_Reported());
        }
    }
}

TEST(Data_File_Refusal, Text_And_Other_Names_Create_Nothing) {
    struct Case {
        const char* Name;
        const char* Message;
    };
    for (const Case& c : {Case{"NOTES.TEXT", " User written file."},
                          Case{"PROG.CODE", " Not a SETUP or DATA file."},
                          Case{"SASU", " Not a SETUP or DATA file."}}) {
        SCOPED_TRACE(c.Name);
        builder::Volume_Builder b;
        b.Add_Data_File(c.Name, 12, builder::Sa_Setup_Body(12, 1, 1));
        Refusal r(b);
        r.Convert();
        const std::string message = c.Message;
        EXPECT_EQ(Screen_At(r.Run, 12, 18, message.size() + 1), message + " ");
        EXPECT_FALSE(r.Run.Output_Exists("OUT.DAT"));
        EXPECT_TRUE(r.Run.Volume.Conversion.Problem_Reported());
    }
}

TEST(Data_File_Fault, Failed_Create_Is_Reported) {
    builder::Volume_Builder b;
    b.Add_Data_File("A.TADA", 12, builder::Ta_Data_Body(2));
    Refusal r(b);
    r.Run.Files.Fail_Create(ENOSPC);
    r.Convert();
    EXPECT_EQ(Screen_At(r.Run, 12, 18, 24), " Cannot create DOS file.");
    EXPECT_FALSE(r.Run.Output_Exists("OUT.DAT"));
    EXPECT_TRUE(r.Run.Volume.Conversion.Problem_Reported());
}

// A full disk at any block of the file: the conversion stops there and removes the file.
// It stops at the end of the step whose bytes reached the block that could not be written:
// the header, the record that holds its last byte, or the whole TA data field. The output
// holds the header (512), section A (105), 40 records of 41 bytes, then the TA data.
TEST(Data_File_Fault, Failed_Write_Stops_And_Removes_The_File) {
    struct Case {
        size_t Room;  // the bytes the disk takes
        long Taken;   // source bytes read when the conversion stops
    };
    const Case cases[] = {
        {0, 512},
        {511, 512},
        // Output byte 1535 is in record 22 (617 + 22 x 41 = 1519 up to 1559).
        {1024, 512 + 100 + 23 * 41},
        {3000, 512 + 100 + 40 * 41 + 2162},
    };
    for (const auto [room, taken] : cases) {
        SCOPED_TRACE(room);
        builder::Volume_Builder b;
        b.Add_Data_File("A.STDA", 12, [] {
            Body body = builder::Sa_Data_Body(12, 1, 40, 20, 3);
            const Body ta = builder::Ta_Data_Body(3);
            body.insert(body.end(), ta.begin(), ta.end());
            return body;
        }());
        const int16_t first = b.Entry_At(1).First_Block;
        Refusal r(b);
        r.Run.Files.Fill_After(room);
        r.Convert();
        EXPECT_FALSE(r.Run.Output_Exists("OUT.DAT"));
        EXPECT_EQ(Screen_At(r.Run, 12, 18, 37), " DOS file write failed; file removed.");
        EXPECT_TRUE(r.Run.Volume.Conversion.Problem_Reported());
        const auto& s = r.Run.Volume.Conversion;
        EXPECT_EQ((s.Current_Block - 1 - first) * 512 + s.In_Index - 1, taken);
    }
}

// A source shorter than its layouts: the fatal stop goes on to end the program, and the
// incomplete file is gone.
TEST(Data_File_Fault, Short_Source_Stops_And_Removes_The_File) {
    struct Case {
        const char* Name;
        Body Source;
    };
    for (const Case& c :
         {Case{"A.TADA", Body(100, 7)}, Case{"A.STSU", builder::Sa_Setup_Body(12, 2, 5)},
          Case{"A.TASU", Body{}}}) {
        SCOPED_TRACE(c.Name);
        builder::Volume_Builder b;
        b.Add_Data_File(c.Name, 12, c.Source);
        Refusal r(b);
        EXPECT_THROW(r.Convert(), volume::Fatal_Stop);
        EXPECT_FALSE(r.Run.Output_Exists("OUT.DAT"));
    }
}

}  // namespace
