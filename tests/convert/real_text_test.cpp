// A TEXT file written by a real p-System editor, copied into a volume of our own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "convert/text.h"
#include "convert_support.h"

namespace {

int Word_At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}

// The counted bytes of a named file of the volume, header blocks included.
std::vector<uint8_t> File_Bytes(const std::vector<uint8_t>& volume, const std::string& name) {
    const size_t dir = 2 * 512;
    const int count = Word_At(volume, dir + 16);
    for (int i = 1; i <= count; ++i) {
        const size_t e = dir + 26 * static_cast<size_t>(i);
        const std::string entry_name(reinterpret_cast<const char*>(&volume[e + 7]), volume[e + 6]);
        if (entry_name != name)
            continue;
        const size_t first = static_cast<size_t>(Word_At(volume, e));
        const size_t end = static_cast<size_t>(Word_At(volume, e + 2));
        const size_t last_bytes = static_cast<size_t>(Word_At(volume, e + 22));
        return convert_test::Slice(volume, first * 512, (end - first - 1) * 512 + last_bytes);
    }
    return {};
}

TEST(Real_Text, Editor_File_Becomes_A_DOS_Text) {
    const std::string image = "apple-pascal-1.3.po.gz";
    if (const std::string missing = test_support::Missing_Real_Volume(image); !missing.empty())
        GTEST_SKIP() << missing;
    const auto volume = test_support::Real_Volume(image);
    ASSERT_EQ(volume.size(), 1600u * 512);
    const auto file = File_Bytes(volume, "HILBERT.TEXT");
    ASSERT_GT(file.size(), 1024u);
    const std::vector<uint8_t> text(file.begin() + 1024, file.end());
    ASSERT_NE(std::find(text.begin(), text.end(), 16), text.end()) << "no indentation to test";

    builder::Volume_Builder b;
    b.Add_File("HILBERT.TEXT", builder::Kind::Text, file);
    test_support::Test_Run run(b);
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    convert::Convert_Text_File(run.Volume, units::LString<80>("HILBERT.PAS"), 1);
    const auto out = run.Output("HILBERT.PAS");

    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), 16), 0);
    const auto source_lines = std::count(text.begin(), text.end(), 13);
    EXPECT_EQ(std::count(out.begin(), out.end(), 13), source_lines);
    EXPECT_EQ(std::count(out.begin(), out.end(), 10), source_lines);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], 13);
    EXPECT_EQ(out.back(), 10);
    bool indented = false;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == 13) {
            ASSERT_EQ(out[i + 1], 10) << "CR without LF at " << i;
        }
        if (out[i] == 10) {
            ASSERT_TRUE(i > 0 && out[i - 1] == 13) << "LF without CR at " << i;
            if (i + 1 < out.size() && (out[i + 1] == 9 || out[i + 1] == ' '))
                indented = true;
        }
    }
    EXPECT_TRUE(indented);
    // The program text itself comes through.
    const std::string as_text(out.begin(), out.end());
    EXPECT_NE(as_text.find("PROGRAM"), std::string::npos);
}

}  // namespace
