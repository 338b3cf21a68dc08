#include "convert/text.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "convert_support.h"

namespace {

using convert_test::Bytes;
using convert_test::Screen_At;

const units::LString<80> Out_Name("OUT.TXT");

// A TEXT file whose two header blocks are all 'H' and whose text is body, counted to its
// last byte by the entry.
builder::Volume_Builder Text_Volume(const std::vector<uint8_t>& body) {
    builder::Volume_Builder b;
    std::vector<uint8_t> file(1024 + body.size(), 'H');
    for (size_t i = 0; i < body.size(); ++i)
        file[1024 + i] = body[i];
    b.Add_File("T.TEXT", builder::Kind::Text, file);
    return b;
}

void Convert(test_support::Test_Run& run) {
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    convert::Convert_Text_File(run.Volume, Out_Name, 1);
}

std::vector<uint8_t> Converted(const std::vector<uint8_t>& body) {
    test_support::Test_Run run(Text_Volume(body));
    Convert(run);
    return run.Output("OUT.TXT");
}

struct Text_Case {
    const char* Name;
    std::vector<uint8_t> Source;
    std::vector<uint8_t> Expected;
};
void PrintTo(const Text_Case& c, std::ostream* os) {
    *os << c.Name;
}

class Text : public testing::TestWithParam<Text_Case> {};

TEST_P(Text, Converts) {
    EXPECT_EQ(Converted(GetParam().Source), GetParam().Expected);
}

std::vector<uint8_t> Tabs_Then_Blanks(int tabs, int blanks) {
    std::vector<uint8_t> out(static_cast<size_t>(tabs), 9);
    out.insert(out.end(), static_cast<size_t>(blanks), ' ');
    out.push_back('x');
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Text,
    testing::Values(
        // Indentation: DLE and 32 + the blanks, as TABs for each 8 and blanks for the rest.
        Text_Case{"Dle_32", Bytes({16, 32, 'x'}), Tabs_Then_Blanks(0, 0)},
        Text_Case{"Dle_33", Bytes({16, 33, 'x'}), Tabs_Then_Blanks(0, 1)},
        Text_Case{"Dle_39", Bytes({16, 39, 'x'}), Tabs_Then_Blanks(0, 7)},
        Text_Case{"Dle_40", Bytes({16, 40, 'x'}), Tabs_Then_Blanks(1, 0)},
        Text_Case{"Dle_41", Bytes({16, 41, 'x'}), Tabs_Then_Blanks(1, 1)},
        Text_Case{"Dle_48", Bytes({16, 48, 'x'}), Tabs_Then_Blanks(2, 0)},
        Text_Case{"Dle_255", Bytes({16, 255, 'x'}), Tabs_Then_Blanks(27, 7)},
        // A count below 32 is no indentation: the count byte alone, even NUL or CR.
        Text_Case{"Dle_Nul", Bytes({16, 0, 'x'}), Bytes({0, 'x'})},
        Text_Case{"Dle_Cr", Bytes({16, 13, 'x'}), Bytes({13, 'x'})},
        Text_Case{"Dle_31", Bytes({16, 31}), Bytes({31})},
        Text_Case{"Dle_Dle", Bytes({16, 16, 'x'}), Bytes({16, 'x'})},
        // Line ends.
        Text_Case{"Cr", Bytes("a\rb"), Bytes("a\r\nb")},
        Text_Case{"Cr_Lf", Bytes("a\r\nb"), Bytes("a\r\nb")},
        Text_Case{"Cr_Cr", Bytes("a\r\rb"), Bytes("a\r\n\r\nb")},
        Text_Case{"Cr_Cr_Lf", Bytes("\r\r\n"), Bytes("\r\n\r\n")},
        Text_Case{"Lone_Lf", Bytes("a\nb"), Bytes("a\nb")},
        Text_Case{"Lf_Lf_After_Cr", Bytes("\r\n\n"), Bytes("\r\n\n")},
        // The byte after a CR is converted like any other.
        Text_Case{"Cr_Then_Dle", Bytes({13, 16, 42, 'x'}), Bytes({13, 10, 9, ' ', ' ', 'x'})},
        Text_Case{"Cr_Then_Nul", Bytes({13, 0, 'x'}), Bytes({13, 10, 'x'})},
        // The last counted byte.
        Text_Case{"Cr_Last", Bytes("a\r"), Bytes("a\r\n")},
        Text_Case{"Dle_Last", Bytes({'a', 16}), Bytes("a")},
        // Fill and other bytes.
        Text_Case{"Nul_Dropped", Bytes({'a', 0, 0, 'b', 0}), Bytes("ab")},
        Text_Case{"High_Bytes_Kept", Bytes({0x80, 0xFF, 9, 27}), Bytes({0x80, 0xFF, 9, 27})},
        Text_Case{"Empty_Text", {}, {}}),
    [](const testing::TestParamInfo<Text_Case>& info) { return std::string(info.param.Name); });

// Only Last_Block_Bytes of the last block count; the header blocks never show.
TEST(Text_File, Reads_Only_The_Counted_Bytes) {
    std::vector<uint8_t> body(512 + 10, 'a');
    body[511] = '\r';
    builder::Volume_Builder b = Text_Volume(body);
    const builder::Entry& e = b.Entry_At(1);
    ASSERT_EQ(e.Last_Block_Bytes, 10);
    uint8_t* last = b.Block(e.End_Block - 1);
    for (int i = 10; i < 512; ++i)
        last[i] = 'J';
    test_support::Test_Run run(b);
    Convert(run);
    std::vector<uint8_t> expected(511, 'a');
    expected.push_back('\r');
    expected.push_back('\n');
    expected.insert(expected.end(), 10, 'a');
    EXPECT_EQ(run.Output("OUT.TXT"), expected);
}

// A CR LF pair split over two blocks, and an output that ends on a block boundary: the
// full block goes out once and no final write follows.
TEST(Text_File, Output_Of_Exactly_Two_Blocks) {
    std::vector<uint8_t> body;
    for (int i = 0; i < 512; ++i)
        body.push_back('\r');  // 1024 bytes out
    body.push_back('\n');      // the LF of the last pair
    const auto out = Converted(body);
    ASSERT_EQ(out.size(), 1024u);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i % 2 == 0 ? 13 : 10) << i;
}

TEST(Text_File, All_Nul_Text_Gives_An_Empty_File) {
    test_support::Test_Run run(Text_Volume(std::vector<uint8_t>(1024, 0)));
    Convert(run);
    ASSERT_TRUE(run.Output_Exists("OUT.TXT"));
    EXPECT_TRUE(run.Output("OUT.TXT").empty());
    EXPECT_FALSE(run.Volume.Conversion.Problem_Reported());
}

// More than 64 KB of text: the count of bytes left does not fit in 16 bits.
TEST(Text_File, Long_Text_Counted_In_32_Bits) {
    std::vector<uint8_t> body(200 * 512 + 3);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>('a' + i % 26);
    EXPECT_EQ(Converted(body), body);
}

TEST(Text_File, Failed_Create_Is_Reported) {
    test_support::Test_Run run(Text_Volume(Bytes("abc")));
    run.Files.Fail_Create(EACCES);
    Convert(run);
    EXPECT_FALSE(run.Output_Exists("OUT.TXT"));
    EXPECT_EQ(Screen_At(run, 12, 18, 24), " Cannot create DOS file.");
    EXPECT_TRUE(run.Volume.Conversion.Problem_Reported());
    EXPECT_EQ(run.Volume.Conversion.Outcome.Result, volume::Conversion_Result::Create_Failed);
    EXPECT_EQ(run.Volume.Conversion.Outcome.Unit_Error, 3);  // access denied
}

// A full disk: the incomplete file is removed and the loss reported.
TEST(Text_File, Failed_Write_Removes_The_File) {
    for (size_t room : {size_t{0}, size_t{100}, size_t{600}, size_t{1023}, size_t{1400}}) {
        SCOPED_TRACE(room);
        test_support::Test_Run run(Text_Volume(std::vector<uint8_t>(1500, 'z')));
        std::vector<std::string> changed;
        run.Files.Note_Changes(&changed);
        run.Files.Fill_After(room);
        Convert(run);
        EXPECT_FALSE(run.Output_Exists("OUT.TXT"));
        // Not even for a moment did the incomplete file have the name.
        EXPECT_EQ(std::count(changed.begin(), changed.end(), run.Dir.File("OUT.TXT")), 0);
        EXPECT_EQ(Screen_At(run, 12, 18, 37), " DOS file write failed; file removed.");
        EXPECT_TRUE(run.Volume.Conversion.Problem_Reported());
        // What the outcome says: where the write failed, what the host took, and that the
        // incomplete file went.
        const volume::Conversion_Outcome& o = run.Volume.Conversion.Outcome;
        EXPECT_EQ(o.Result, volume::Conversion_Result::Write_Failed);
        EXPECT_EQ(o.Unit_Error, 0);
        EXPECT_EQ(o.Bytes_Out, room / 512 * 512);
        EXPECT_EQ(o.Write_Taken, room % 512);
        EXPECT_TRUE(o.Output_Removed);
    }
}

// The file is whole but its close cannot give it its name: it is gone, and that is told.
TEST(Text_File, Failed_Close_Is_A_Loss) {
    test_support::Test_Run run(Text_Volume(std::vector<uint8_t>(1500, 'z')));
    run.Files.Fail_Rename(EIO);
    Convert(run);
    EXPECT_FALSE(run.Output_Exists("OUT.TXT"));
    EXPECT_TRUE(test_support::Unfinished_Files(run.Dir.Path()).empty());
    EXPECT_EQ(Screen_At(run, 12, 18, 37), " DOS file write failed; file removed.");
    const volume::Conversion_Outcome& o = run.Volume.Conversion.Outcome;
    EXPECT_EQ(o.Result, volume::Conversion_Result::Close_Failed);
    EXPECT_EQ(o.Unit_Error, 131);  // general failure
    EXPECT_TRUE(run.Volume.Conversion.Problem_Reported());
}

// Room for exactly the whole text: nothing was lost.
TEST(Text_File, Write_That_Just_Fits_Is_Kept) {
    test_support::Test_Run run(Text_Volume(std::vector<uint8_t>(1500, 'z')));
    run.Files.Fill_After(1500);
    run.Volume.Conversion.Outcome.Result =
        volume::Conversion_Result::Create_Failed;  // from an earlier conversion
    Convert(run);
    EXPECT_EQ(run.Output("OUT.TXT"), std::vector<uint8_t>(1500, 'z'));
    EXPECT_FALSE(run.Volume.Conversion.Problem_Reported());
}

// An entry that counts more bytes than its last block holds runs into the fatal stop; the
// incomplete file does not stay behind.
TEST(Text_File, Overlong_Last_Block_Count_Stops_And_Removes_The_File) {
    builder::Volume_Builder b = Text_Volume(std::vector<uint8_t>(1100, 'q'));
    b.Entry_At(1).Last_Block_Bytes = 600;
    test_support::Test_Run run(b);
    std::vector<std::string> changed;
    run.Files.Note_Changes(&changed);
    EXPECT_THROW(Convert(run), volume::Fatal_Stop);
    EXPECT_FALSE(run.Output_Exists("OUT.TXT"));
    EXPECT_EQ(std::count(changed.begin(), changed.end(), run.Dir.File("OUT.TXT")), 0);
    EXPECT_TRUE(test_support::Unfinished_Files(run.Dir.Path()).empty());
    EXPECT_EQ(run.Volume.Conversion.Outcome.Result, volume::Conversion_Result::Source_Too_Short);
    EXPECT_TRUE(run.Volume.Conversion.Outcome.Output_Removed);
}

}  // namespace

namespace {

// A text as the editor stores it, several pages with their NUL fill: every line comes back
// with CR LF and its indentation as TABs and blanks.
TEST(Text_File, Editor_Pages_Round_Trip) {
    std::string text, expected;
    for (int line = 0; line < 300; ++line) {
        const int blanks = (line * 7) % 23;
        const std::string words = "LINE " + std::to_string(line) + " OF THE TEXT";
        if (line > 0)
            text += '\n';
        text += std::string(static_cast<size_t>(blanks), ' ') + words;
        expected += std::string(static_cast<size_t>(blanks / 8), '\t') +
                    std::string(static_cast<size_t>(blanks % 8), ' ') + words + "\r\n";
    }
    builder::Volume_Builder b;
    b.Add_Text_File("PAGES.TEXT", text);
    ASSERT_GT(b.Entry_At(1).End_Block - b.Entry_At(1).First_Block, 6) << "want several pages";
    test_support::Test_Run run(b);
    Convert(run);
    const auto out = run.Output("OUT.TXT");
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

}  // namespace
