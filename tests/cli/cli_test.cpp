// The scripted front end, driven in-process over images from the volume builder, and a
// few runs of the real binary.
#include "cli/cli.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_support.h"
#include "cli/progress.h"
#include "platform/doubles/faulty_host_files.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Cli;
using cli_test::Listing;
using cli_test::Psconv;
using cli_test::Reference;
using cli_test::Shell;
using cli_test::Small_Volume;
using test_support::Current_Directory_Guard;
using test_support::Host_File_Exists;
using test_support::Read_Host_File;
TEST_F(Cli, ListShowsNamesClassesSizesAndDates) {
    auto v = Small_Volume();
    const std::string image = Image(v, "small.img");
    auto r = Psconv({"list", "small.img"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("small.img: volume SMALL, dated 1984-12-13, 4 files"), std::string::npos)
        << r.Out;
    const long sasu_size = 512 + static_cast<long>(builder::Sa_Setup_Body(12, 3, 1).size());
    std::istringstream lines(r.Out);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, cls, kind, first, end, last, size, date;
        fields >> name >> cls >> kind >> first >> end >> last >> size >> date;
        if (name == "RUN1.SASU") {
            EXPECT_EQ(cls, "SASU");
            EXPECT_EQ(kind, "DATA");
            EXPECT_EQ(size, std::to_string(sasu_size));
            EXPECT_EQ(date, "1984-12-13");
            ++seen;
        } else if (name == "HELLO.TEXT") {
            EXPECT_EQ(cls, "TEXT");
            EXPECT_EQ(kind, "TEXT");
            ++seen;
        } else if (name == "PROG.CODE") {
            EXPECT_EQ(cls, "OTHER");
            EXPECT_EQ(size, "700");
            EXPECT_EQ(date, "-");
            ++seen;
        }
    }
    EXPECT_EQ(seen, 3) << r.Out;

    auto j = Psconv({"list", "--json", image});
    ASSERT_EQ(j.Status, 0) << j.Err;
    EXPECT_NE(j.Out.find("\"volume\": {\"name\": \"SMALL\", \"date\": \"1984-12-13\""),
              std::string::npos)
        << j.Out;
    EXPECT_NE(
        j.Out.find("{\"entry\": 2, \"name\": \"RUN1.SASU\", \"class\": \"SASU\", \"kind\": 5, "
                   "\"kind_name\": \"DATA\", \"first_block\": 10"),
        std::string::npos)
        << j.Out;
    EXPECT_NE(j.Out.find("\"size\": " + std::to_string(sasu_size) + ", \"date\": \"1984-12-13\"}"),
              std::string::npos);
    EXPECT_NE(j.Out.find("\"name\": \"PROG.CODE\", \"class\": \"OTHER\""), std::string::npos);
    EXPECT_NE(j.Out.find("\"size\": 700, \"date\": null}"), std::string::npos);
}

TEST_F(Cli, JsonEscapesDiskBytesAndMarksBrokenEntries) {
    builder::Volume_Builder v("V\"\\");
    v.Add_Data_File(std::string("X\x01\x81\xE1.SASU"), 12, builder::Sa_Setup_Body(12, 1, 1));
    v.Add_Data_File("BAD.SADA", 12, builder::Sa_Data_Body(12, 1, 2, 1, 1));
    v.Entry_At(2).Last_Block_Bytes = 0;
    v.Entry_At(2).Date = 13 | (1 << 4);  // month 13
    const std::string image = Image(v, "esc.img");
    auto j = Psconv({"list", "--json", image});
    ASSERT_EQ(j.Status, 0) << j.Err;
    // Control bytes as their own value, bytes above 127 as their code page 437 character.
    EXPECT_NE(j.Out.find("\"name\": \"X\\u0001\\u00FC\\u00DF.SASU\""), std::string::npos) << j.Out;
    EXPECT_NE(j.Out.find("\"volume\": {\"name\": \"V\\\"\\\\\""), std::string::npos) << j.Out;
    EXPECT_NE(j.Out.find("\"last_block_bytes\": 0, \"size\": null, \"date\": null"),
              std::string::npos)
        << j.Out;
    for (unsigned char c : j.Out)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
}

TEST_F(Cli, GetWritesTheConvertersBytesUnderDerivedOrGivenNames) {
    auto v = Small_Volume();
    const auto text_ref = Reference(v, 1, true);
    const auto data_ref = Reference(v, 2, false);
    const auto dotted_ref = Reference(v, 3, false);
    ASSERT_FALSE(text_ref.empty());
    ASSERT_EQ(data_ref.size() % 512, 0u);
    Image(v, "small.img");

    auto r = Psconv({"get", "small.img", "hello.text"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("HELLO.TXT")), text_ref);
    r = Psconv({"get", "small.img", "RUN1.SASU"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("RUN1.SAS")), data_ref);
    r = Psconv({"get", "small.img", "A.B.SADA"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("AB.SAD")), dotted_ref);
    EXPECT_TRUE(r.Err.empty()) << r.Err;

    fs::create_directory(Dir.File("sub"));
    r = Psconv({"get", "small.img", "RUN1.SASU", "-o", "sub/my.out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("sub/my.out")), data_ref);
    r = Psconv({"get", "small.img", "HELLO.TEXT", "-o", "sub"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("sub/HELLO.TXT")), text_ref);

    // Not on the volume, and a file of no class the converters know.
    r = Psconv({"get", "small.img", "NONE.SASU"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("NONE.SASU"), std::string::npos) << r.Err;
    r = Psconv({"get", "small.img", "PROG.CODE"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("PROG.CODE"), std::string::npos) << r.Err;
    EXPECT_FALSE(Host_File_Exists(Dir.File("PROG.COD")));
}

TEST_F(Cli, GetAllMakesOneDirectoryPerImage) {
    auto v = Small_Volume();
    const auto data_ref = Reference(v, 2, false);
    fs::create_directory(Dir.File("other"));
    Image(v, "disk1.img");
    Image(v, "other/disk1.img");
    Image(builder::Demo_Volume(), "demo.img");

    auto r = Psconv({"get-all", "disk1.img", "other/disk1.img", "demo.img", "-C", "out"}, true);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Listing(Dir.File("out")),
              (std::vector<std::string>{
                  "demo", "demo/.psconv-image", "demo/EXP.STD", "demo/EXP.STS", "demo/LAB.TAD",
                  "demo/LAB.TAS", "demo/RUN1.SAD", "demo/RUN1.SAS", "disk1", "disk1-2",
                  "disk1-2/.psconv-image", "disk1-2/AB.SAD", "disk1-2/RUN1.SAS",
                  "disk1/.psconv-image", "disk1/AB.SAD", "disk1/RUN1.SAS"}));
    EXPECT_EQ(Read_Host_File(Dir.File("out/disk1-2/RUN1.SAS")), data_ref);
    // Progress only because standard error was said to be a terminal: one line rewritten
    // in place, then the counts.
    EXPECT_EQ(r.Err,
              "\rpsconv: 0 of 3 images done, 0 files so far; now disk1.img\x1b[K"
              "\rpsconv: 1 of 3 images done, 2 files so far; now other/disk1.img\x1b[K"
              "\rpsconv: 2 of 3 images done, 4 files so far; now demo.img\x1b[K"
              "\r\x1b[Kpsconv: 10 files from 3 images into out\n");

    r = Psconv({"get-all", "--text", "disk1.img"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The one file it does not take is named, with the reason.
    EXPECT_EQ(r.Err,
              "psconv: disk1.img: passed over 1 file whose kind is not TEXT and whose name ends "
              "in none of .TEXT, .SASU, .SADA, .TASU, .TADA, .STSU, .STDA (--raw copies it): "
              "PROG.CODE (CODE)\n");
    EXPECT_EQ(Read_Host_File(Dir.File("HELLO.TXT")), Reference(v, 1, true));
    EXPECT_TRUE(Host_File_Exists(Dir.File("RUN1.SAS")));
}

// On a terminal a message goes above the progress line, which then stands again; a line
// never grows wider than the terminal, so that it can always be rewritten.
TEST_F(Cli, ProgressLineStaysBelowTheMessages) {
    Image(Small_Volume(), "a.img");
    Image(Small_Volume(), std::string(70, 'b') + ".img");
    // An earlier run made and marked the subdirectories; one file of it was changed since,
    // and the rest is gone.
    ASSERT_EQ(Psconv({"get-all", "a.img", std::string(70, 'b') + ".img", "-C", "out"}).Status, 0);
    const std::string b = "out/" + std::string(70, 'b') + "/";
    for (const std::string& file : {std::string("out/a/AB.SAD"), b + "RUN1.SAS", b + "AB.SAD"})
        fs::remove(Dir.File(file));
    test_support::Write_Host_File(Dir.File("out/a/RUN1.SAS"), {'o', 'l', 'd'});
    std::ostringstream out, err;
    std::vector<std::string> args = {"psconv", "get-all", "a.img", std::string(70, 'b') + ".img",
                                     "-C",     "out"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    EXPECT_EQ(
        cli::Run_Command(static_cast<int>(argv.size()), argv.data(), {out, err, true, nullptr, 40}),
        1);
    // The messages are broken to the terminal's 40 columns too.
    const std::string first = "\rpsconv: 0 of 2 images done, 0 files so \x1b[K";
    EXPECT_EQ(err.str(), first +
                             "\r\x1b[Kpsconv: a.img: RUN1.SASU: RUN1.SAS\n"
                             "        exists (--force overwrites it,\n"
                             "        --skip-existing keeps it)\n" +
                             first +
                             "\rpsconv: 1 of 2 images done, 2 files so \x1b[K"
                             "\r\x1b[Kpsconv: 3 converted, 0 skipped, 1 failed\n"
                             "        (2 images)\n");
    EXPECT_EQ(cli::Cut_To_Width("caf\xC3\xA9s", 4), "caf\xC3\xA9");
}

TEST_F(Cli, GetOnATerminalSaysWhatItWrote) {
    Image(Small_Volume(), "small.img");
    fs::create_directory(Dir.File("sub"));
    auto r = Psconv({"get", "small.img", "run1.sasu", "-o", "sub/"}, true);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "psconv: small.img: RUN1.SASU: wrote sub/RUN1.SAS (" +
                         std::to_string(Reference(Small_Volume(), 2, false).size()) + " bytes)\n");
    r = Psconv({"get", "small.img", "run1.sasu", "-o", "sub/"});  // not a terminal
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("exists"), std::string::npos);
}

// Names on the disk and names typed are code page 437; the host's are UTF-8.
TEST_F(Cli, NamesAboveAsciiAreTheirCharactersOnTheHost) {
    builder::Volume_Builder v("NAMES");
    v.Add_Text_File("M\x9ALLER.TEXT", "hallo\n");  // Ü in code page 437
    v.Add_Data_File("CAF\x82.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    Image(v, "names.img");
    auto r = Psconv({"get-all", "names.img", "--text"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Listing(Dir.Path()),
              (std::vector<std::string>{"CAFé.SAS", "MÜLLER.TXT", "names.img"}));
    // Typed in UTF-8, matched without regard to case for a to z only, as DOS does.
    r = Psconv({"get", "names.img", "müller.text"});
    EXPECT_NE(r.Err.find("names.img: müller.text: no such file on the volume"), std::string::npos)
        << r.Err;
    r = Psconv({"get", "names.img", "mÜller.text", "-o", "grüße.txt"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("grüße.txt")), Read_Host_File(Dir.File("MÜLLER.TXT")));
    r = Psconv({"get", "names.img", "MÜLLER.TEXT"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("names.img: MÜLLER.TEXT: MÜLLER.TXT exists"), std::string::npos) << r.Err;
    r = Psconv({"get", "names.img", "CAFé.SASU", "-o", "a’b.sas"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("a’b.sas: it holds a character that DOS names (code page 437) do "
                         "not have"),
              std::string::npos)
        << r.Err;
}

TEST_F(Cli, ExistingOutputNeedsForceOrSkip) {
    auto v = Small_Volume();
    const auto data_ref = Reference(v, 2, false);
    Image(v, "small.img");
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    // DOS finds a file whatever the case of its name, so this is the file RUN1.SAS.
    const std::string existing = Dir.File("run1.sas");
    struct Case {
        std::vector<std::string> Extra;
        int Status;
        bool Replaced;
        const char* Said;
    };
    for (const Case& c :
         {Case{{}, 1, false, "exists"}, Case{{"--skip-existing"}, 0, false, "exists, skipped"},
          Case{{"--force"}, 0, true, nullptr}}) {
        for (const char* command : {"get", "get-all"}) {
            test_support::Write_Host_File(existing, old);
            std::vector<std::string> args{command, "small.img"};
            if (std::string(command) == "get")
                args.push_back("RUN1.SASU");
            args.insert(args.end(), c.Extra.begin(), c.Extra.end());
            auto r = Psconv(args);
            SCOPED_TRACE(std::string(command) + (c.Extra.empty() ? "" : " " + c.Extra[0]));
            EXPECT_EQ(r.Status, c.Status) << r.Err;
            if (c.Replaced) {
                // The new file took the old one's place, and its spelling.
                EXPECT_EQ(Read_Host_File(existing), data_ref);
                EXPECT_FALSE(Host_File_Exists(Dir.File("RUN1.SAS")));
            } else {
                EXPECT_EQ(Read_Host_File(existing), old);
                EXPECT_FALSE(Host_File_Exists(Dir.File("RUN1.SAS")));
            }
            if (c.Said) {
                EXPECT_NE(r.Err.find(std::string("RUN1.SASU: run1.sas ") + c.Said),
                          std::string::npos)
                    << r.Err;
            }
            fs::remove(existing);
            fs::remove(Dir.File("RUN1.SAS"));
            fs::remove(Dir.File("AB.SAD"));
        }
    }
}

TEST_F(Cli, NamesFromTheDiskNeverLeaveTheOutputDirectory) {
    builder::Volume_Builder v("EVIL");
    for (const char* name : {"../EVIL.SASU", "A/B.SASU", "..\\X.SASU", "C:Y.SASU", "T\x1b[2J.SASU",
                             "P+Q.SASU", "..TEXT.SASU"}) {
        v.Add_Data_File(name, 12, builder::Sa_Setup_Body(12, 1, 1));
    }
    v.Add_Data_File("GOOD.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    fs::create_directory(Dir.File("out"));
    const std::string image = Image(v, "out/evil.img");
    Current_Directory_Guard inside(Dir.File("out"));

    auto r = Psconv({"get-all", "evil.img", "--force"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Listing(Dir.Path()),
              (std::vector<std::string>{"out", "out/GOOD.SAS", "out/TEXT.SAS", "out/evil.img"}))
        << r.Err;
    EXPECT_NE(r.Err.find("evil.img: ../EVIL.SASU: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("P+Q.SASU: "), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << "a control byte reached the terminal";
    r = Psconv({"get", "evil.img", "../evil.sasu"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("-o"), std::string::npos) << r.Err;
    r = Psconv({"get", "evil.img", "../evil.sasu", "-o", "SAFE.SAS"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Host_File_Exists(Dir.File("out/SAFE.SAS")));
}

TEST_F(Cli, ShortFileFailsAloneAndLeavesNothing) {
    builder::Volume_Builder v("SHORT");
    v.Add_Data_File("FIRST.SASU", 12, builder::Sa_Setup_Body(12, 3, 1));
    auto body = builder::Ta_Data_Body(4);
    body.resize(body.size() / 3);
    v.Add_Data_File("CUT.TADA", 12, body);
    v.Add_Data_File("LAST.TASU", 12, builder::Ta_Setup_Body(3));
    Image(v, "short.img");
    Image(builder::Demo_Volume(), "demo.img");

    auto r = Psconv({"get-all", "short.img", "missing.img", "demo.img", "-C", "out"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(Host_File_Exists(Dir.File("out/short/FIRST.SAS")));
    EXPECT_TRUE(Host_File_Exists(Dir.File("out/short/LAST.TAS")));
    EXPECT_FALSE(Host_File_Exists(Dir.File("out/short/CUT.TAD")));
    EXPECT_FALSE(Host_File_Exists(Dir.File("out/missing")));
    EXPECT_TRUE(Host_File_Exists(Dir.File("out/demo/LAB.TAD")));
    EXPECT_NE(r.Err.find("short.img: CUT.TADA: "), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("missing.img"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("[1/3]"), std::string::npos) << "progress shown on a non-terminal";

    r = Psconv({"list", "missing.img", "short.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Out.find("short.img: volume SHORT"), std::string::npos);
}

// The lines of a command's standard error.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each failure is told in one line, from what the conversion recorded, naming the image,
// the p-System file, the output file and the cause.
TEST_F(Cli, EachFailureIsOneTrueLine) {
    auto v = Small_Volume();
    v.Add_Text_File("LONG.TEXT", std::string(700, 'x'));
    v.Entry_At(5).Last_Block_Bytes = 600;
    Image(v, "small.img");

    platform::Faulty_Host_Files full;
    full.Fill_After(700);
    auto r = Psconv({"get", "small.img", "RUN1.SASU"}, false, &full);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Lines(r.Err),
              std::vector<std::string>{"psconv: small.img: RUN1.SASU: writing RUN1.SAS failed "
                                       "after 512 bytes: the disk is full (188 of 512 bytes "
                                       "taken); RUN1.SAS removed"});
    EXPECT_FALSE(Host_File_Exists(Dir.File("RUN1.SAS")));

    r = Psconv({"get", "small.img", "LONG.TEXT"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Lines(r.Err), std::vector<std::string>{
                                "psconv: small.img: LONG.TEXT: its directory entry claims more "
                                "bytes than its blocks on the volume hold (600 bytes in its "
                                "last block, which holds 512); LONG.TXT removed"});
    EXPECT_FALSE(Host_File_Exists(Dir.File("LONG.TXT")));

    // The host's own reason, not only what DOS can say.
    struct Fault {
        void (*Set)(platform::Faulty_Host_Files&);
        const char* Line;
    };
    const Fault faults[] = {
        {[](platform::Faulty_Host_Files& f) { f.Fail_Create(EACCES); },
         "cannot create AB.SAD: Permission denied"},
        {[](platform::Faulty_Host_Files& f) { f.Fail_Create(ENOSPC); },
         "cannot create AB.SAD: the disk is full"},
        {[](platform::Faulty_Host_Files& f) { f.Fail_Create(EMFILE); },
         "cannot create AB.SAD: Too many open files"},
        {[](platform::Faulty_Host_Files& f) { f.Fail_Lists(EMFILE); },
         "cannot create AB.SAD: Too many open files"},
        {[](platform::Faulty_Host_Files& f) { f.Fail_Writes(EIO); },
         "writing AB.SAD failed after 0 bytes: Input/output error; AB.SAD removed"},
        {[](platform::Faulty_Host_Files& f) { f.Fail_Writes(ENOSPC); },
         "writing AB.SAD failed after 0 bytes: the disk is full (0 of 512 bytes taken); AB.SAD "
         "removed"},
    };
    for (const Fault& fault : faults) {
        platform::Faulty_Host_Files files;
        fault.Set(files);
        r = Psconv({"get", "small.img", "A.B.SADA"}, false, &files);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(Lines(r.Err), std::vector<std::string>{
                                    std::string("psconv: small.img: A.B.SADA: ") + fault.Line});
    }
    EXPECT_FALSE(Host_File_Exists(Dir.File("AB.SAD")));
}

// A file reaches the host in one write, or as few as its size needs; a disk that fills in
// a later one fails the file where writing it block by block would have.
TEST_F(Cli, AFileIsWrittenAtOnce) {
    auto v = Small_Volume();
    std::string text;
    while (text.size() < 90000)
        text += std::string(59, 'x') + "\n";
    v.Add_Text_File("BIG.TEXT", text);
    Image(v, "small.img");

    platform::Faulty_Host_Files counted;
    auto r = Psconv({"get", "small.img", "RUN1.SASU"}, false, &counted);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(counted.Writes(), 1u);
    EXPECT_EQ(Read_Host_File(Dir.File("RUN1.SAS")), Reference(v, 2, false));

    platform::Faulty_Host_Files full;
    full.Fill_After(70000);
    r = Psconv({"get", "small.img", "BIG.TEXT"}, false, &full);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(Lines(r.Err), std::vector<std::string>{
                                "psconv: small.img: BIG.TEXT: writing BIG.TXT failed after 69632 "
                                "bytes: the disk is full (368 of 512 bytes taken); BIG.TXT "
                                "removed"});
    EXPECT_FALSE(Host_File_Exists(Dir.File("BIG.TXT")));
    const auto names = fs::directory_iterator(Dir.Path());
    EXPECT_EQ(std::distance(fs::begin(names), fs::end(names)), 2) << "RUN1.SAS and the image";
}

// The subdirectory get-all has just made for an image holds only its mark: it is written
// into without being read.
TEST_F(Cli, AnImageDirectoryJustMadeIsNotRead) {
    Image(Small_Volume(), "a.img");
    Image(Small_Volume(), "b.img");
    platform::Faulty_Host_Files files;
    const auto r = Psconv({"get-all", "--jobs", "1", "a.img", "b.img", "-C", "out"}, false, &files);
    EXPECT_EQ(r.Status, 0);
    for (const char* image : {"a", "b"}) {
        const std::string made = Dir.File("out/") + image;
        EXPECT_TRUE(Host_File_Exists(made + "/RUN1.SAS"));
        for (const std::string& listed : files.Listed())
            EXPECT_FALSE(listed.starts_with(made)) << listed;
    }
}

// The data lines of a ddrescue mapfile: position, size, status and the comment.
struct Map_Line {
    uint32_t From = 0, Size = 0;
    char Status = 0;
    std::string Comment;
};
std::vector<Map_Line> Map_Lines(const std::vector<uint8_t>& bytes) {
    std::vector<Map_Line> lines;
    bool status_line = true;
    for (const std::string& text : Lines(std::string(bytes.begin(), bytes.end()))) {
        if (text.starts_with("#"))
            continue;
        if (std::exchange(status_line, false))
            continue;
        Map_Line line;
        char comment[200] = {};
        std::sscanf(text.c_str(), "%x %x %c # %199[^\n]", &line.From, &line.Size, &line.Status,
                    comment);
        line.Comment = comment;
        lines.push_back(line);
    }
    return lines;
}

// A block that never reads: the conversion is kept apart as a damaged copy, never under
// the file's name, with a map beside it that says which of its bytes came from that block;
// the line says so, and the exit status tells it from a failure. In the raw copy the other
// bytes are what a sound disk gives (a data conversion lays out what follows a damaged
// field by what the field held).
TEST_F(Cli, UnreadableBlocksAreNamed) {
    auto v = Small_Volume();
    const int block = v.Entry_At(2).First_Block + 1;  // RUN1.SASU's second block
    const builder::Physical_Sector p = builder::Block_To_Sector(block);
    test_support::Write_Host_File(
        Dir.File("damaged.imd"),
        test_support::Imd_Image(v.Raw_Image(), {{p.Track, p.Head, p.Sector, false}}));
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "converted");
        const std::string name = raw ? "RUN1.SASU" : "RUN1.SAS";
        std::vector<std::string> args{"get", "damaged.imd", "RUN1.SASU"};
        if (raw)
            args.push_back("--raw");
        auto r = Psconv(args);
        EXPECT_EQ(r.Status, 3);
        EXPECT_EQ(Lines(r.Err), std::vector<std::string>{
                                    "psconv: damaged.imd: RUN1.SASU: 1 block of the file could "
                                    "not be read (block " +
                                    std::to_string(block) +
                                    ": BIOS status 04h) and was read as zeros; the conversion "
                                    "is kept apart as " +
                                    name + ".damaged, which bytes came from which blocks in " +
                                    name + ".damaged.map"});
        EXPECT_FALSE(Host_File_Exists(Dir.File(name)));
        const std::vector<uint8_t> copy = Read_Host_File(Dir.File(name + ".damaged"));
        std::vector<uint8_t> sound = v.Logical_Blocks();
        sound = std::vector<uint8_t>(sound.begin() + v.Entry_At(2).First_Block * 512,
                                     sound.begin() + v.Entry_At(2).First_Block * 512 +
                                         static_cast<std::ptrdiff_t>(copy.size()));
        uint32_t at = 0;
        int bad = 0;
        for (const Map_Line& line : Map_Lines(Read_Host_File(Dir.File(name + ".damaged.map")))) {
            SCOPED_TRACE(line.From);
            EXPECT_EQ(line.From, at);
            const auto part = [&](const std::vector<uint8_t>& bytes) {
                return std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + line.Size);
            };
            if (line.Status == '-') {
                ++bad;
                EXPECT_EQ(line.Comment, "block " + std::to_string(block) + ": BIOS status 04h");
                if (raw) {
                    EXPECT_EQ(part(copy), std::vector<uint8_t>(line.Size, 0));
                    EXPECT_EQ(line.Size, 512u);
                }
            } else {
                EXPECT_EQ(line.Status, '+');
                if (raw) {
                    EXPECT_EQ(part(copy), part(sound));
                }
            }
            at += line.Size;
        }
        EXPECT_EQ(at, copy.size());
        EXPECT_EQ(bad, 1);
    }
}

TEST_F(Cli, UnusableArgumentsGiveTwo) {
    Image(Small_Volume(), "small.img");
    const std::vector<std::vector<std::string>> cases = {
        {"list"},
        {"get"},
        {"get", "small.img"},
        {"get", "small.img", "A", "B", "-o", "x"},
        {"get-all"},
        {"get-all", "--bogus", "small.img"},
        {"get", "small.img", "RUN1.SASU", "-o"},
        {"get", "small.img", "RUN1.SASU", "-o", "a|b"},
        {"get", "small.img", "RUN1.SASU", "--force", "--skip-existing"},
        {"list", "--format", "nope", "small.img"},
        {"list", "--json=yes", "small.img"},
        {"list", "-C", "x", "small.img"},
        {"list", "--sides", "sideways", "small.img"},
        {"help", "nothing"},
        {"bogus"},
    };
    for (const auto& args : cases) {
        auto r = Psconv(args);
        EXPECT_EQ(r.Status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(r.Err.empty());
    }
    EXPECT_TRUE(Listing(Dir.Path()) == std::vector<std::string>{"small.img"});
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"help"}, {"help", "get"}, {"list", "--help"}, {"get-all", "small.img", "--help"}}) {
        auto r = Psconv(args);
        EXPECT_EQ(r.Status, 0);
        EXPECT_NE(r.Out.find("Usage: psconv"), std::string::npos);
    }
}

#ifndef __SANITIZE_ADDRESS__
// Runs a program with only descriptors 0 to 2 open and at most limit of them; its standard
// output and error go to output.
int Run_With_Descriptor_Limit(std::vector<std::string> args, rlim_t limit, std::string& output) {
    char path[] = "/tmp/psconv-output-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(file, 1);
        dup2(file, 2);
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        const rlimit few{limit, limit};
        setrlimit(RLIMIT_NOFILE, &few);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    output.clear();
    char buffer[4096];
    ssize_t n = 0;
    lseek(file, 0, SEEK_SET);
    while ((n = read(file, buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    close(file);
    unlink(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

// A copy of a file of the build tree in dir/for-others, which any user may enter and
// run; gives its path.
std::string Reachable_Copy(const test_support::Temp_Dir& dir, const std::string& path) {
    const fs::path copy = fs::path(dir.File("for-others")) / fs::path(path).filename();
    fs::create_directories(copy.parent_path());
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy.parent_path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(copy,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    return copy.string();
}

TEST_F(Cli, TheBinaryRunsTheCommands) {
    Image(builder::Demo_Volume(), "a.img");
    Image(builder::Demo_Volume(), "b.img");
    const std::string binary = PSCONV_BINARY;
    std::string out;
    ASSERT_EQ(Shell(binary + " list --json a.img", out), 0);
    EXPECT_NE(out.find("\"name\": \"LAB.TADA\", \"class\": \"TADA\""), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(Shell(binary + " get-all a.img b.img -C out 2>&1", out), 0);
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_EQ(Read_Host_File(Dir.File("out/a/LAB.TAD")).size(), 6u * 512);
    out.clear();
    EXPECT_EQ(Shell(binary + " get-all a.img b.img -C out 2>&1", out), 1);
    EXPECT_NE(out.find("b.img: RUN1.SADA: RUN1.SAD exists"), std::string::npos) << out;
    out.clear();
    EXPECT_EQ(Shell(binary + " get a.img 2>&1", out), 2);
    out.clear();
    EXPECT_EQ(Shell(binary + " list --help", out), 0);
    EXPECT_NE(out.find("--json"), std::string::npos);
    out.clear();
    EXPECT_EQ(Shell(binary + " bogus a.img 2>&1", out), 2);
    EXPECT_EQ(out,
              "psconv: bogus is not a command; the commands are list, get, get-all, check, "
              "image, mount and help (the menu program takes its images as options: psconv -a "
              "IMAGE)\n");
}

// Failures of the real host, each told with the host's reason.
TEST_F(Cli, RealHostFailuresSayWhy) {
    Image(builder::Demo_Volume(), "a.img");
    Image(builder::Demo_Volume(), "b.img");
    const std::string binary = PSCONV_BINARY;
    std::string out;
    // No descriptor left once the image is open (0, 1, 2 and the image's). The sanitizers'
    // own checks need descriptors too, so there the host double stands in for the limit.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_EQ(Run_With_Descriptor_Limit({binary, "get-all", "a.img", "-C", "few"}, 4, out), 1);
    EXPECT_NE(out.find("psconv: a.img: RUN1.SASU: cannot create RUN1.SAS: Too many open files\n"),
              std::string::npos)
        << out;
#endif

    // A directory that is not the user's. A privileged user writes anywhere, so the
    // program then runs as nobody, from a copy in the test's own directory: the build
    // tree may lie where only its owner can enter (a clone in root's home).
    fs::create_directory(Dir.File("ro"));
    fs::permissions(Dir.File("ro"), fs::perms::owner_write, fs::perm_options::remove);
    std::string as_user;
    std::string runner = binary;
    if (geteuid() == 0) {
        if (std::system("command -v runuser >/dev/null") != 0)
            GTEST_SKIP() << "running as root without runuser";
        fs::permissions(Dir.Path(), fs::perms::all, fs::perm_options::add);
        as_user = "runuser -u nobody -- ";
        runner = Reachable_Copy(Dir, binary);
        out.clear();
        if (Shell(as_user + runner + " --version 2>&1", out) != 0)
            GTEST_SKIP() << "nobody cannot run a program in " << Dir.Path()
                         << " (a TMPDIR that only its owner can enter?): " << out;
    }
    const std::string real = fs::canonical(Dir.Path()).string();
    struct Case {
        std::string Args;
        std::string Line;
    };
    const Case cases[] = {
        {"get-all a.img -C ro",
         "psconv: a.img: RUN1.SASU: cannot create RUN1.SAS: Permission "
         "denied\n"},
        {"get-all a.img -C ro/new", "psconv: " + real +
                                        "/ro/new: not usable as the output directory: "
                                        "Permission denied\n"},
        {"get-all a.img b.img -C ro",
         "psconv: a.img: cannot make the directory " + real + "/ro/a: Permission denied\n"},
        {"get a.img run1.sasu -o ro/",
         "psconv: a.img: RUN1.SASU: cannot create RUN1.SAS: "
         "Permission denied\n"},
    };
    for (const Case& c : cases) {
        out.clear();
        EXPECT_EQ(Shell(as_user + runner + " " + c.Args + " 2>&1", out), 1) << c.Args;
        EXPECT_NE(out.find(c.Line), std::string::npos) << c.Args << ":\n" << out;
    }
    EXPECT_TRUE(fs::is_empty(Dir.File("ro")));
}

}  // namespace
