#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace {

using cli_test::Cli;
using test_support::Read_Host_File;

// What --eol lf writes: the CR LF of every line end as LF alone.
std::vector<uint8_t> Lf_Of(const std::vector<uint8_t>& crlf) {
    std::vector<uint8_t> lf;
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        if (!(crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\n'))
            lf.push_back(crlf[i]);
    }
    return lf;
}

// A TEXT file of pages, indented lines and a line the editor ended in CR LF, beside a data
// file, whose bytes --eol leaves alone.
builder::Volume_Builder Lines_Volume() {
    builder::Volume_Builder v = cli_test::Small_Volume();
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += std::string(static_cast<std::size_t>(i % 13), ' ') + "line " + std::to_string(i) +
                (i == 7 ? "\r\n" : "\n");
    v.Add_Text_File("LONG.TEXT", text);
    return v;
}

TEST_F(Cli, EolLfEndsTheTextFilesLinesInLfAlone) {
    const builder::Volume_Builder v = Lines_Volume();
    const std::vector<uint8_t> hello = cli_test::Reference(v, 1, true);
    const std::vector<uint8_t> data = cli_test::Reference(v, 2, false);
    const std::vector<uint8_t> long_text = cli_test::Reference(v, 5, true);
    ASSERT_GT(long_text.size(), 4096u);
    Image(v, "one.img");
    Image(v, "two.img");

    struct Case {
        std::vector<std::string> Args;
        std::string Directory;  // where one.img's files go
        bool Lf;
    };
    const Case cases[] = {
        {{"get", "one.img", "*.TEXT", "RUN1.SASU", "-C", "g", "--eol", "lf"}, "g", true},
        {{"get", "one.img", "*.TEXT", "RUN1.SASU", "-C", "c", "--eol", "crlf"}, "c", false},
        {{"get-all", "--text", "--eol", "lf", "one.img", "-C", "a"}, "a", true},
        {{"get-all", "--text", "--eol", "lf", "-j", "2", "one.img", "two.img", "-C", "j"},
         "j/one",
         true},
    };
    for (const Case& c : cases) {
        const auto r = cli_test::Psconv(c.Args);
        ASSERT_EQ(r.Status, 0) << c.Directory << ": " << r.Err;
        const std::string at = Dir.File(c.Directory) + "/";
        EXPECT_EQ(Read_Host_File(at + "HELLO.TXT"), c.Lf ? Lf_Of(hello) : hello) << c.Directory;
        EXPECT_EQ(Read_Host_File(at + "LONG.TXT"), c.Lf ? Lf_Of(long_text) : long_text)
            << c.Directory;
        EXPECT_EQ(Read_Host_File(at + "RUN1.SAS"), data) << c.Directory;
    }
    const auto r = cli_test::Psconv({"get", "one.img", "HELLO.TEXT", "--eol", "cr"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("unknown line end 'cr' (crlf, lf)"), std::string::npos) << r.Err;
}

}  // namespace
