// psconv get with several names and patterns: which files each gives, each converted once,
// into -C DIR; what a name or pattern that gives none does; -o for one file only.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Cli;
namespace fs = std::filesystem;
using cli_test::Listing;
using cli_test::Psconv;
using cli_test::Reference;
using test_support::Read_Host_File;

TEST_F(Cli, GetTakesNamesAndPatternsAndConvertsEachFileOnce) {
    const auto v = cli_test::Small_Volume();  // HELLO.TEXT, RUN1.SASU, A.B.SADA, PROG.CODE
    Image(v, "small.img");
    struct Case {
        std::vector<std::string> Names;
        std::vector<std::string> Written;  // in out/
    };
    const Case cases[] = {
        {{"*.TEXT"}, {"HELLO.TXT"}},
        {{"*.sa??"}, {"AB.SAD", "RUN1.SAS"}},
        {{"run1.sasu", "A.B.SADA"}, {"AB.SAD", "RUN1.SAS"}},
        // Named twice, and by a pattern too: converted once, no file of the run replaced.
        {{"RUN1.SASU", "run1.sasu", "R*"}, {"RUN1.SAS"}},
        {{"[ah]*"}, {"AB.SAD", "HELLO.TXT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Names.front());
        fs::remove_all(Dir.File("out"));
        std::vector<std::string> args{"get", "small.img"};
        args.insert(args.end(), c.Names.begin(), c.Names.end());
        args.insert(args.end(), {"-C", "out"});
        const auto r = Psconv(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(r.Err.empty()) << r.Err;
        EXPECT_EQ(Listing(Dir.File("out")), c.Written);
    }
    EXPECT_EQ(Read_Host_File(Dir.File("out/HELLO.TXT")), Reference(v, 1, true));
    EXPECT_EQ(Read_Host_File(Dir.File("out/AB.SAD")), Reference(v, 3, false));

    // Every file as stored.
    EXPECT_EQ(Psconv({"get", "--raw", "small.img", "*", "-C", "raw"}).Status, 0);
    EXPECT_EQ(Listing(Dir.File("raw")),
              (std::vector<std::string>{"A.B.SADA", "HELLO.TEXT", "PROG.CODE", "RUN1.SASU"}));
}

// A name that is no file and a pattern that matches none are a line each and exit status 1;
// the other names are still done.
TEST_F(Cli, GetSaysWhatANameOrPatternDoesNotGive) {
    Image(cli_test::Small_Volume(), "small.img");
    const auto r = Psconv({"get", "small.img", "*.FOO", "NONE.TEXT", "hello.text", "-C", "out"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err,
              "psconv: small.img: *.FOO: no file on the volume matches it\n"
              "psconv: small.img: NONE.TEXT: no such file on the volume\n");
    EXPECT_EQ(Listing(Dir.File("out")), std::vector<std::string>{"HELLO.TXT"});
}

// -o writes one file: a pattern that gives several writes none; several names, or -o
// beside -C, are unusable arguments.
TEST_F(Cli, GetWritesOneFileWithO) {
    Image(cli_test::Small_Volume(), "small.img");
    auto r = Psconv({"get", "small.img", "*.SA*", "-o", "one.bin"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err,
              "psconv: small.img: *.SA*: matches 2 files, and -o writes one (-C DIR writes them "
              "all)\n");
    EXPECT_FALSE(fs::exists(Dir.File("one.bin")));
    r = Psconv({"get", "small.img", "*.TEXT", "-o", "one.txt"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(fs::exists(Dir.File("one.txt")));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"get", "small.img", "HELLO.TEXT", "RUN1.SASU", "-o", "x"},
             {"get", "small.img", "HELLO.TEXT", "-o", "x", "-C", "out"},
             {"get", "--blocks", "6-9", "small.img", "-C", "out"},
             {"get", "small.img"}}) {
        EXPECT_EQ(Psconv(args).Status, 2) << args.back();
    }
    EXPECT_FALSE(fs::exists(Dir.File("x")));
}

}  // namespace

// list --names writes each stored name as a word of the shell's that get takes back for it:
// quoted where the shell would read more into it, a byte that cannot be typed and a leading
// dash as patterns that find the name.
TEST_F(Cli, ListNamesGivesWordsThatGetTakesBack) {
    const std::vector<std::string> stored = {"PLAIN.TEXT",
                                             "A B.TEXT",
                                             "IT'S.TEXT",
                                             "X\x01Y.TEXT",
                                             "-DASH.TEXT",
                                             "\x81"
                                             "BER.TEXT",
                                             "$HOME.TEXT"};
    builder::Volume_Builder v("NAMES");
    for (std::size_t i = 0; i < stored.size(); ++i)
        v.Add_File(stored[i], builder::Kind::Data,
                   std::vector<uint8_t>(100 + i, static_cast<uint8_t>(i)));
    Image(v, "names.img");
    const auto r = Psconv({"list", "--names", "names.img"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "PLAIN.TEXT\n'A B.TEXT'\n'IT'\\''S.TEXT'\n'X?Y.TEXT'\n'[-]DASH.TEXT'\n"
              "\xC3\xBC"
              "BER.TEXT\n'$HOME.TEXT'\n");
    std::istringstream words(r.Out);
    std::string word;
    for (std::size_t i = 0; std::getline(words, word); ++i) {
        std::string bytes;
        EXPECT_EQ(cli_test::Shell(
                      std::string(PSCONV_BINARY) + " get --raw names.img " + word + " -o -", bytes),
                  0)
            << word;
        EXPECT_EQ(bytes, std::string(100 + i, static_cast<char>(i))) << word;
    }
    EXPECT_EQ(Psconv({"list", "--names", "--json", "names.img"}).Status, 2);
}
