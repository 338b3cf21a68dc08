// The archivist's commands: raw copies of every file, names and kinds as a user means
// them, the files' dates, the health check with its map, and the fuller listing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "convert/text.h"
#include "platform/doubles/faulty_host_files.h"
#include "support/test_run.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Psconv;
using test_support::Current_Directory_Guard;
using test_support::Host_File_Exists;
using test_support::Read_Host_File;
using test_support::Temp_Dir;

std::vector<uint8_t> Bytes_Of(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> Pattern(std::size_t size, int seed) {
    std::vector<uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 13 + seed * 29 + i / 512) & 0xFF);
    return bytes;
}

// A volume in logical block order (a real one) as the raw image of the PC floppy, the
// blocks past its end zero.
std::vector<uint8_t> Pc_Image_Of(const std::vector<uint8_t>& logical) {
    std::vector<uint8_t> raw(640 * 512, 0);
    for (int b = 0; b < 640 && (b + 1) * 512 <= static_cast<int>(logical.size()); ++b) {
        const builder::Physical_Sector p = builder::Block_To_Sector(b);
        std::copy_n(logical.begin() + b * 512, 512,
                    raw.begin() + builder::Raw_Offset(p.Track, p.Head, p.Sector,
                                                      builder::Block_Order::Alternating));
    }
    return raw;
}

// The files of a volume in logical order, read from its directory here, independently of
// the program's reader: name, kind, bytes.
struct Stored_File {
    std::string Name;
    int Kind;
    std::vector<uint8_t> Bytes;
};

std::vector<Stored_File> Files_Of(const std::vector<uint8_t>& logical) {
    auto word = [&](std::size_t at) { return logical[at] | logical[at + 1] << 8; };
    std::vector<Stored_File> files;
    const std::size_t dir = 2 * 512;
    for (int i = 1; i <= word(dir + 16); ++i) {
        const std::size_t e = dir + 26 * static_cast<std::size_t>(i);
        const std::size_t first = word(e), end = word(e + 2), last = word(e + 22);
        const auto name = reinterpret_cast<const char*>(&logical[e + 7]);
        files.push_back({std::string(name, logical[e + 6]),
                         word(e + 4) & 0xF,
                         {logical.begin() + static_cast<long>(first * 512),
                          logical.begin() + static_cast<long>((end - 1) * 512 + last)}});
    }
    return files;
}

class Archivist : public ::testing::Test {
  protected:
    Archivist() : Cwd(Dir.Path()) {}
    std::string Image(const builder::Volume_Builder& v, const std::string& name) {
        EXPECT_TRUE(v.Write_Raw_Image(Dir.File(name)));
        return name;
    }
    Temp_Dir Dir;
    Current_Directory_Guard Cwd;
};

builder::Volume_Builder Every_Kind() {
    builder::Volume_Builder v("KINDS");
    v.Add_File("PROG.CODE", builder::Kind::Code, Pattern(1500, 1));
    v.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 2, 1));
    v.Add_Text_File("NOTES.TEXT", "  first\nsecond\n");
    v.Add_File("PIC.FOTO", builder::Kind::Foto, Pattern(2048, 2));
    v.Add_File("BAD.BAD", builder::Kind::Bad, Pattern(512, 3));
    v.Add_File("LOOSE", builder::Kind::Untyped, Pattern(10, 4));
    return v;
}

TEST_F(Archivist, RawCopiesOfEveryKindAreTheirBlocksUnderTheirStoredNames) {
    const auto v = Every_Kind();
    Image(v, "kinds.img");
    const auto files = Files_Of(v.Logical_Blocks());

    auto r = Psconv({"get", "--raw", "kinds.img", "prog.code"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("PROG.CODE")), files[0].Bytes);
    r = Psconv({"get", "kinds.img", "PROG.CODE"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("--raw"), std::string::npos) << r.Err;

    r = Psconv({"get-all", "--raw", "kinds.img", "-C", "out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    std::vector<std::string> names;
    for (const auto& f : files) {
        EXPECT_EQ(Read_Host_File(Dir.File("out/" + f.Name)), f.Bytes) << f.Name;
        names.push_back(f.Name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(cli_test::Listing(Dir.File("out")), names);
    // The TEXT file as stored: its header and its pages, not the conversion.
    EXPECT_EQ(Read_Host_File(Dir.File("out/NOTES.TEXT")).size(), 4u * 512);

    EXPECT_EQ(Psconv({"get-all", "--raw", "--text", "kinds.img"}).Status, 2);
}

TEST_F(Archivist, RawCopiesOfAStoredNameThatIsNotSafeFailAlone) {
    builder::Volume_Builder v("EVIL");
    v.Add_File("../UP.CODE", builder::Kind::Code, Pattern(100, 1));
    v.Add_File("A+B.DATA", builder::Kind::Data, Pattern(100, 2));
    v.Add_File("GOOD.CODE", builder::Kind::Code, Pattern(100, 3));
    v.Entry_At(2).Last_Block_Bytes = 600;
    fs::create_directory(Dir.File("out"));
    Image(v, "out/evil.img");
    Current_Directory_Guard inside(Dir.File("out"));
    auto r = Psconv({"get-all", "--raw", "evil.img"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(cli_test::Listing(Dir.File("out")),
              (std::vector<std::string>{"GOOD.CODE", "evil.img"}));
    EXPECT_NE(r.Err.find("evil.img: ../UP.CODE: the stored name, ../UP.CODE, is not used: it "
                         "holds a path separator or drive"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("A+B.DATA: the stored name"), std::string::npos) << r.Err;
    r = Psconv({"get", "--raw", "evil.img", "../up.code", "-o", "up.code"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("out/up.code")), Pattern(100, 1));
    r = Psconv({"get", "--raw", "evil.img", "A+B.DATA", "-o", "ab"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("A+B.DATA: its directory entry gives 600 bytes in its last block (1 to "
                         "512 are possible); not copied"),
              std::string::npos)
        << r.Err;
}

// A damaged directory's .., empty name or dotted suffix would give a hidden host file
// (.TXT, .SAS, .PROFILE): each such file fails alone, said so, and nothing hidden is written.
TEST_F(Archivist, NamesThatWouldHideTheFileAreNotUsed) {
    builder::Volume_Builder v("DOTS");
    v.Add_Text_File("..", "dot dot\n");
    v.Add_Text_File("", "nothing\n");
    v.Add_Data_File("..SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    v.Add_File(".PROFILE", builder::Kind::Data, Pattern(100, 4));
    v.Add_Text_File("GOOD.TEXT", "good\n");
    fs::create_directory(Dir.File("out"));
    Image(v, "dots.img");
    Current_Directory_Guard inside(Dir.File("out"));
    struct Case {
        std::vector<std::string> Args;
        std::vector<std::string> Lines;
        std::vector<std::string> Written;
    };
    const std::string hides = ", is not used: it begins with a dot, which would hide the file";
    const Case cases[] = {
        {{"get-all", "--text", "../dots.img"},
         {"../dots.img: ..: the name derived from the disk, .TXT" + hides,
          "../dots.img: the name derived from the disk, .TXT" + hides,
          "../dots.img: ..SASU: the name derived from the disk, .SAS" + hides},
         {"GOOD.TXT"}},
        {{"get", "../dots.img", ".."},
         {"../dots.img: ..: the name derived from the disk, .TXT" + hides + " (give -o)"},
         {}},
        {{"get-all", "--raw", "../dots.img"},
         {"../dots.img: ..SASU: the stored name, ..SASU" + hides,
          "../dots.img: .PROFILE: the stored name, .PROFILE" + hides},
         {"GOOD.TEXT"}},
    };
    for (const Case& c : cases) {
        for (const auto& entry : fs::directory_iterator(Dir.File("out")))
            fs::remove(entry.path());
        const auto r = Psconv(c.Args);
        EXPECT_EQ(r.Status, 1) << c.Args[0] << "\n" << r.Err;
        for (const auto& line : c.Lines)
            EXPECT_NE(r.Err.find(line + "\n"), std::string::npos) << line << "\n" << r.Err;
        EXPECT_EQ(cli_test::Listing(Dir.File("out")), c.Written) << c.Args[0] << "\n" << r.Err;
    }
    // Named by the user, a hidden name is the user's choice.
    EXPECT_EQ(Psconv({"get", "../dots.img", "..", "-o", ".dots.txt"}).Status, 0);
    EXPECT_EQ(Read_Host_File(Dir.File("out/.dots.txt")), Bytes_Of("dot dot\r\n"));
}

// The real volumes, as the files they are: every file copied as its blocks, CODE and
// SYSTEM files of every kind among them, and SYSTEM.SYNTAX, a TEXT file whose name does not
// end in TEXT, converted as text.
TEST_F(Archivist, TheFilesOfTheRealVolumesComeOutAsStored) {
    struct Real {
        const char* File;
        const char* Image;
        std::size_t Files;
    };
    for (const Real& real : {Real{"vm-system.vol.gz", "system.vol", 8},
                             Real{"apple-pascal-1.3.po.gz", "pascal.po", 35}}) {
        SCOPED_TRACE(real.File);
        if (const std::string missing = test_support::Missing_Real_Volume(real.File);
            !missing.empty())
            GTEST_SKIP() << missing;
        const auto logical = test_support::Real_Volume(real.File);
        test_support::Write_Host_File(Dir.File(real.Image), logical);
        const auto files = Files_Of(logical);
        ASSERT_EQ(files.size(), real.Files);
        const std::string out = std::string("raw-") + real.Image;
        auto r = Psconv({"get-all", "--raw", real.Image, "-C", out});
        ASSERT_EQ(r.Status, 0) << r.Err;
        int code = 0;
        for (const auto& f : files) {
            EXPECT_EQ(Read_Host_File(Dir.File(out + "/" + f.Name)), f.Bytes) << f.Name;
            code += f.Kind == builder::Kind::Code;
        }
        EXPECT_GT(code, 2);
    }

    // Its files were written in 2011, stored as year 11.
    auto r = Psconv({"list", "system.vol"});
    EXPECT_NE(r.Out.find("SYSTEM.SYNTAX   OTHER TEXT"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("2011-05-18"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.find("1911-"), std::string::npos) << r.Out;

    r = Psconv({"get", "system.vol", "system.syntax"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto converted = Read_Host_File(Dir.File("SYSTEMSYNTAX.TXT"));
    // What the TEXT converter makes of the same blocks, laid on a PC floppy.
    test_support::Test_Run run;
    run.Disk = platform::Memory_Disk(Pc_Image_Of(test_support::Real_Volume("vm-system.vol.gz")));
    volume::Read_Directory(run.Volume);
    uint16_t syntax = 0;
    for (uint16_t i = 1; i <= volume::File_Count(run.Volume); ++i)
        syntax = volume::Entry(run.Volume, i).File_Name == "SYSTEM.SYNTAX" ? i : syntax;
    ASSERT_NE(syntax, 0);
    convert::Convert_Text_File(run.Volume, units::LString<80>("REF.TXT"), syntax);
    EXPECT_EQ(converted, run.Output("REF.TXT"));
}

TEST_F(Archivist, NamesMatchWithoutRegardToCaseAndKindTextIsText) {
    builder::Volume_Builder v("CASES");
    v.Add_Text_File("Sort.TEXT", "sort\n");
    v.Add_Text_File("hello.text", "hello\n");
    v.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    v.Add_File("notes.data", builder::Kind::Data, Pattern(100, 1));
    Image(v, "cases.img");

    auto r = Psconv({"get", "cases.img", "SORT.TEXT"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("Sort.TXT")), Bytes_Of("sort\r\n"));
    r = Psconv({"get", "cases.img", "HELLO.TEXT", "-o", "h.txt"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Read_Host_File(Dir.File("h.txt")), Bytes_Of("hello\r\n"));
    r = Psconv({"get", "cases.img", "NOPE.TEXT"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("NOPE.TEXT: no such file on the volume"), std::string::npos) << r.Err;

    fs::remove(Dir.File("Sort.TXT"));
    r = Psconv({"get-all", "--text", "cases.img", "-C", "all"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(cli_test::Listing(Dir.File("all")),
              (std::vector<std::string>{"RUN1.SAS", "Sort.TXT", "hello.txt"}));
    EXPECT_EQ(r.Err,
              "psconv: cases.img: passed over 1 file whose kind is not TEXT and whose name ends "
              "in none of .TEXT, .SASU, .SADA, .TASU, .TADA, .STSU, .STDA (--raw copies it): "
              "notes.data (DATA)\n");
}

std::time_t Modified(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mtime;
}

std::time_t Local_Midnight(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST_F(Archivist, WrittenFilesTakeThePSystemDate) {
    builder::Volume_Builder v("DATES");
    v.Add_Data_File("OLD.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));  // 13 Dec 84
    v.Add_File("NEW.CODE", builder::Kind::Code, Pattern(100, 1));
    v.Entry_At(2).Date = 5 | 18 << 4 | 11 << 9;  // 18 May 2011, as modern tools store it
    v.Add_File("NONE.CODE", builder::Kind::Code, Pattern(100, 2));
    v.Entry_At(3).Date = 0;
    v.Add_File("BAD.CODE", builder::Kind::Code, Pattern(100, 3));
    v.Entry_At(4).Date = 2 | 30 << 4 | 84 << 9;  // 30 February
    Image(v, "dates.img");

    const std::time_t before = std::time(nullptr);
    auto r = Psconv({"get-all", "--raw", "dates.img", "-C", "out"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Modified(Dir.File("out/OLD.SASU")), Local_Midnight(1984, 12, 13));
    EXPECT_EQ(Modified(Dir.File("out/NEW.CODE")), Local_Midnight(2011, 5, 18));
    EXPECT_GE(Modified(Dir.File("out/NONE.CODE")), before);
    EXPECT_GE(Modified(Dir.File("out/BAD.CODE")), before);
    r = Psconv({"get", "dates.img", "old.sasu"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Modified(Dir.File("OLD.SAS")), Local_Midnight(1984, 12, 13));

    r = Psconv({"get", "--no-dates", "--raw", "dates.img", "NEW.CODE"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_GE(Modified(Dir.File("NEW.CODE")), before);

    // A host that refuses the time keeps the file, and says so.
    platform::Faulty_Host_Files refusing;
    refusing.Fail_Set_Modified(EPERM);
    r = Psconv({"get", "--raw", "dates.img", "OLD.SASU", "-o", "old.raw"}, false, &refusing);
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Err.find("psconv: dates.img: OLD.SASU: old.raw was written, but its date could "
                         "not be set: Operation not permitted\n"),
              std::string::npos)
        << r.Err;
    EXPECT_TRUE(Host_File_Exists(Dir.File("old.raw")));
}

}  // namespace
