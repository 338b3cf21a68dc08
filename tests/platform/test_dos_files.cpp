#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/dos_fixture.h"
#include "support/test_run.h"

namespace {

using platform::Cpu_Registers;
using platform_test::DOS_Files;
using platform_test::Expect_Error;

TEST_F(DOS_Files, Refused_Names_Never_Reach_The_Host) {
    const char* names[] = {"A\"B", "A+B", "A,B", "A;B", "A<B",   "A=B",  "A>B", "A[B",
                           "A]B",  "A|B", "A*B", "A?B", "A\x01", "\x1F", "D:X", "X:Y"};
    for (const char* name : names) {
        Expect_Error(Call(0x3C00, name), 3, name);
        Expect_Error(Call(0x4300, name), 3, name);
        Expect_Error(Call(0x4301, name), 3, name);
        Expect_Error(Call(0x4100, name), 3, name);
    }
    EXPECT_TRUE(Directory_Empty());
}

TEST_F(DOS_Files, Names_That_Cannot_Be_Read_Are_Invalid_Addresses) {
    Cpu_Registers regs;
    regs.AX = 0x3C00;
    regs.DS = Segment;
    regs.DX = 4;  // nothing is placed there
    DOS.Interrupt(regs);
    Expect_Error(regs, 9);
    // A name without its zero byte inside its own buffer.
    std::memset(Name, 'A', sizeof Name);
    regs = {};
    regs.AX = 0x3C00;
    regs.DS = Segment;
    regs.DX = Name_Offset;
    DOS.Interrupt(regs);
    Expect_Error(regs, 9);
    EXPECT_TRUE(Directory_Empty());
}

TEST_F(DOS_Files, Handle_Table_Holds_Fifteen) {
    uint16_t handles[15];
    for (int i = 0; i < 15; ++i) {
        handles[i] = Create(test_support::Numbered_Name("F", i));
        EXPECT_EQ(handles[i], 5 + i);
    }
    Expect_Error(Call(0x3C00, "ONE.MORE"), 4);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("ONE.MORE")));
    EXPECT_FALSE(Handle_Call(0x3E00, 9).Carry);
    EXPECT_EQ(Create("ONE.MORE"), 9);
}

TEST_F(DOS_Files, Handles_Not_Open) {
    const uint16_t open = Create("OPEN");
    for (uint16_t handle : {0, 1, 4, 6, 19, 20, 0xFFFF}) {
        Expect_Error(Handle_Call(0x3E00, handle), 6, std::to_string(handle));
        Expect_Error(Handle_Call(0x4000, handle, 10), 6, std::to_string(handle));
    }
    EXPECT_FALSE(Handle_Call(0x3E00, open).Carry);
    Expect_Error(Handle_Call(0x3E00, open), 6);
    Expect_Error(Handle_Call(0x4000, open, 10), 6);
}

TEST_F(DOS_Files, Host_Create_Failures) {
    struct Case {
        int Host;
        uint16_t DOS;
    };
    const Case cases[] = {{ENOENT, 3}, {ENOTDIR, 3}, {EACCES, 5}, {EMFILE, 4},
                          {ENFILE, 4}, {ENOSPC, 5},  {EIO, 31}};
    for (const Case& c : cases) {
        Files.Fail_Create(c.Host);
        Expect_Error(Call(0x3C00, "X"), c.DOS, std::strerror(c.Host));
        EXPECT_EQ(DOS.Host_Error(), c.Host);  // the host's own reason stays readable
    }
    // A failed create takes no handle.
    Files.Clear_Faults();
    EXPECT_EQ(Create("X"), 5);
    EXPECT_EQ(DOS.Host_Error(), 0);
    // A directory that cannot be listed for want of descriptors (one not listed yet: the
    // current one's names are kept).
    std::filesystem::create_directory(Dir.File("SUB"));
    Files.Fail_Lists(EMFILE);
    Expect_Error(Call(0x3C00, "SUB\\Y"), 4);
    EXPECT_EQ(DOS.Host_Error(), EMFILE);
    Files.Fail_Lists(EACCES);
    Expect_Error(Call(0x3C00, "SUB\\Y"), 3);
    EXPECT_EQ(DOS.Host_Error(), EACCES);
}

// DOS names are code page 437 and host names UTF-8: each is converted where it crosses.
TEST_F(DOS_Files, Names_Cross_To_The_Host_As_UTF8) {
    Handle_Call(0x3E00, Create("CAF\x82.TXT"));
    EXPECT_TRUE(std::filesystem::exists(Dir.File("CAFé.TXT")));
    test_support::Write_Host_File(Dir.File("naïve.txt"), {1});
    test_support::Write_Host_File(Dir.File("a’b"), {2});
    EXPECT_FALSE(Call(0x4300, "NA\x8BVE.TXT").Carry);
    EXPECT_FALSE(Call(0x4300, "caf\x82.txt").Carry);
    // Case goes for a to z only: \x90 is the capital of \x82, and does not match it.
    Expect_Error(Call(0x4300, "CAF\x90.TXT"), 2);
    EXPECT_FALSE(Call(0x4100, "CAF\x82.TXT").Carry);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("CAFé.TXT")));

    const auto found = [&](const char* pattern) {
        Cpu_Registers regs;
        regs.AX = 0x1A00;
        regs.DS = Segment;
        regs.DX = Buffer_Offset;
        DOS.Interrupt(regs);
        EXPECT_FALSE(Call(0x4E00, pattern).Carry) << pattern;
        return std::string(reinterpret_cast<const char*>(Buffer + 0x1E));
    };
    EXPECT_EQ(found("N*.*"), "na\x8Bve.txt");
    EXPECT_EQ(found("A*"), "a?b");  // no such character in the code page
}

// A name is matched against the directory's names, read once and used again while only DOS
// changes the directory: its own creates, closes and deletes bring the names kept up to
// date, and a change by anything else shows in the directory's times (its modification
// time is put to a time of the test's own each time, so that a change shows even where the
// file system's times are coarse).
TEST_F(DOS_Files, The_Directory_Is_Read_Again_Only_When_It_Has_Changed) {
    const auto change_by_another = [&](const char* name, std::time_t when) {
        test_support::Write_Host_File(Dir.File(name), {2});
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, Dir.Path().c_str(), times, 0), 0);
    };
    change_by_another("report.dat", 1000000000);
    EXPECT_FALSE(Call(0x4300, "REPORT.DAT").Carry);
    // No listing can be had now; the one read serves while nothing changes.
    Files.Fail_Lists(EIO);
    EXPECT_FALSE(Call(0x4300, "REPORT.DAT").Carry);
    EXPECT_FALSE(Call(0x4E00, "Report.Dat").Carry);
    // Another process adds a name: the directory is read again, and that read fails.
    change_by_another("other.dat", 1000000001);
    Expect_Error(Call(0x4300, "OTHER.DAT"), 3);
    EXPECT_EQ(DOS.Host_Error(), EIO);
    Files.Clear_Faults();
    EXPECT_FALSE(Call(0x4300, "OTHER.DAT").Carry);

    // DOS's own changes: the names kept follow them, without another listing. A name
    // spelt otherwise finds the file each change left (on a host whose names have case,
    // only the kept names can tell it).
    Files.Fail_Lists(EIO);
    uint16_t handle = Create("NEW.DAT");
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    EXPECT_FALSE(Call(0x4300, "new.dat").Carry);
    EXPECT_FALSE(Call(0x4100, "other.DAT").Carry);
    Expect_Error(Call(0x4300, "OTHER.DAT"), 2);
    handle = Create("gone.dat");
    EXPECT_FALSE(Call(0x4100, "GONE.DAT").Carry);  // abandoned: its temporary goes
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    Expect_Error(Call(0x4300, "GONE.DAT"), 2);

    // A change by another process while a file is written, and one after DOS's own.
    handle = Create("LATE.DAT");
    change_by_another("late2.dat", 1000000002);
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    Expect_Error(Call(0x4300, "LATE.DAT"), 3);
    Files.Clear_Faults();
    EXPECT_FALSE(Call(0x4300, "late.dat").Carry);
    Files.Fail_Lists(EIO);
    change_by_another("after.dat", 1000000003);
    Expect_Error(Call(0x4300, "AFTER.DAT"), 3);
    Files.Clear_Faults();
}

TEST_F(DOS_Files, Full_Disk_Gives_Short_Counts) {
    const uint16_t handle = Create("OUT");
    Files.Fill_After(700);
    const uint16_t expected[] = {512, 188, 0};
    for (uint16_t count : expected) {
        const Cpu_Registers regs = Handle_Call(0x4000, handle, 512);
        EXPECT_FALSE(regs.Carry);
        EXPECT_EQ(regs.AX, count);
        EXPECT_EQ(DOS.Host_Error(), count == 512 ? 0 : ENOSPC);
    }
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    EXPECT_EQ(std::filesystem::file_size(Dir.File("OUT")), 700u);
}

TEST_F(DOS_Files, Write_Failures) {
    const uint16_t handle = Create("OUT");
    Files.Fail_Writes(EIO);
    Expect_Error(Handle_Call(0x4000, handle, 512), 31);
    Files.Fail_Writes(ENOSPC);
    const Cpu_Registers full = Handle_Call(0x4000, handle, 512);
    EXPECT_FALSE(full.Carry);
    EXPECT_EQ(full.AX, 0);
    Files.Clear_Faults();
    // The buffer must lie wholly inside a placed object.
    Expect_Error(Handle_Call(0x4000, handle, sizeof Buffer + 1), 9);
    EXPECT_EQ(Handle_Call(0x4000, handle, 0).AX, 0);
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    EXPECT_EQ(std::filesystem::file_size(Dir.File("OUT")), 0u);
}

TEST_F(DOS_Files, Read_Only_Is_The_Owner_Write_Permission) {
    Handle_Call(0x3E00, Create("RO.DAT", 0x01));
    EXPECT_EQ(Mode("RO.DAT") & S_IWUSR, 0u);
    Expect_Error(Call(0x3C00, "ro.dat"), 5);
    Expect_Error(Call(0x4100, "RO.DAT"), 5);
    EXPECT_EQ(Call(0x4300, "RO.DAT").CX, 0x21);

    Handle_Call(0x3E00, Create("RW.DAT"));
    EXPECT_EQ(Call(0x4300, "RW.DAT").CX, 0x20);
    EXPECT_FALSE(Call(0x4301, "RW.DAT", 0x27).Carry);  // hidden, system, archive dropped
    EXPECT_EQ(Mode("RW.DAT") & 0222, 0u);
    EXPECT_EQ(Call(0x4300, "RW.DAT").CX, 0x21);
    EXPECT_FALSE(Call(0x4301, "rw.dat", 0).Carry);
    EXPECT_NE(Mode("RW.DAT") & S_IWUSR, 0u);
    EXPECT_FALSE(Call(0x4100, "RW.DAT").Carry);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("RW.DAT")));

    Expect_Error(Call(0x4300, "NONE"), 2);
    Expect_Error(Call(0x4100, "NONE"), 2);
    Expect_Error(Call(0x4100, "NODIR\\NONE"), 3);
    Expect_Error(Call(0x4302, "RO.DAT"), 1);
}

TEST_F(DOS_Files, Directories_Are_Not_Files) {
    std::filesystem::create_directory(Dir.File("Sub"));
    Expect_Error(Call(0x3C00, "SUB"), 5);
    Expect_Error(Call(0x4100, "SUB"), 5);
    Expect_Error(Call(0x4301, "SUB", 0), 5);
    EXPECT_EQ(Call(0x4300, "SUB").CX, 0x10);
    EXPECT_EQ(Call(0x4300, "SUB\\..\\sub\\.").CX, 0x10);
    Expect_Error(Call(0x3C00, "NODIR\\X"), 3);
    const uint16_t handle = Create("sub\\New.Dat");
    EXPECT_EQ(handle, 5);
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    EXPECT_TRUE(std::filesystem::exists(Dir.File("Sub/New.Dat")));
}

// The new file takes the old one's place, and its spelling, at the close: until then the
// old file is there as it was.
TEST_F(DOS_Files, Recreate_Empties_A_File) {
    test_support::Write_Host_File(Dir.File("Old.Txt"), {1, 2, 3});
    const uint16_t handle = Create("OLD.TXT");
    EXPECT_EQ(std::filesystem::file_size(Dir.File("Old.Txt")), 3u);
    EXPECT_FALSE(Handle_Call(0x3E00, handle).Carry);
    EXPECT_EQ(std::filesystem::file_size(Dir.File("Old.Txt")), 0u);
    EXPECT_FALSE(std::filesystem::exists(Dir.File("OLD.TXT")));
    EXPECT_TRUE(test_support::Unfinished_Files(Dir.Path()).empty());
}

TEST_F(DOS_Files, Current_Drive_And_Directory) {
    Cpu_Registers regs;
    regs.AX = 0x1900;
    DOS.Interrupt(regs);
    EXPECT_EQ(regs.AL(), 2);

    std::filesystem::create_directories(Dir.File("One/Two"));
    test_support::Current_Directory_Guard inner(Dir.File("One/Two"));
    std::string expected = std::filesystem::current_path().string().substr(1);
    for (char& c : expected) {
        if (c == '/')
            c = '\\';
    }
    ASSERT_LT(expected.size(), 64u);
    for (uint8_t drive : {0, 3}) {
        std::memset(Buffer, 0xFF, 64);
        regs = {};
        regs.AX = 0x4700;
        regs.DX = drive;
        regs.DS = Segment;
        regs.SI = Buffer_Offset;
        DOS.Interrupt(regs);
        EXPECT_FALSE(regs.Carry);
        EXPECT_EQ(reinterpret_cast<const char*>(Buffer), expected);
    }
    for (uint8_t drive : {1, 2, 4, 26}) {
        regs = {};
        regs.AX = 0x4700;
        regs.DX = drive;
        regs.DS = Segment;
        regs.SI = Buffer_Offset;
        DOS.Interrupt(regs);
        Expect_Error(regs, 15, std::to_string(drive));
    }
}

TEST_F(DOS_Files, Current_Directory_Of_The_Root_Accented_And_Too_Long_For_DOS) {
    const auto ask = [&] {
        std::memset(Buffer, 0xFF, 65);
        Cpu_Registers regs;
        regs.AX = 0x4700;
        regs.DS = Segment;
        regs.SI = Buffer_Offset;
        DOS.Interrupt(regs);
        EXPECT_FALSE(regs.Carry);
        EXPECT_EQ(Buffer[64], 0xFF);  // nothing beyond the 64 bytes
        return std::string(reinterpret_cast<const char*>(Buffer));
    };
    {
        test_support::Current_Directory_Guard root("/");
        EXPECT_EQ(ask(), "");
    }
    // UTF-8 on the host, code page 437 for DOS.
    std::filesystem::create_directories(Dir.File("café/naïve"));
    {
        test_support::Current_Directory_Guard accented(Dir.File("café/naïve"));
        const std::string text = ask();
        EXPECT_TRUE(text.ends_with("\\caf\x82\\na\x8Bve")) << text;
    }
    // Longer than the 63 characters DOS holds: the last components that fit.
    const std::string deep = Dir.File(std::string(40, 'a') + "/" + std::string(40, 'b'));
    std::filesystem::create_directories(deep + "/c");
    test_support::Current_Directory_Guard inner(deep + "/c");
    ASSERT_GT(std::filesystem::current_path().string().size(), 65u);
    EXPECT_EQ(ask(), "...\\" + std::string(40, 'b') + "\\c");
}

TEST(DOS_Directory_Text, Keeps_The_Last_Components_That_Fit) {
    struct Case {
        std::string Host;
        std::size_t Max;
        std::string Text;
    } cases[] = {
        {"/", 63, ""},
        {"/home/ada/rescued", 63, "home\\ada\\rescued"},
        {"/home/ada/rescued", 16, "home\\ada\\rescued"},
        {"/home/ada/rescued", 15, "...\\ada\\rescued"},
        {"/home/ada/rescued", 14, "...\\rescued"},
        {"/home/ada/rescued", 11, "...\\rescued"},
        {"/home/ada/rescued", 9, "...escued"},  // the last one alone is too long: its end
        {"/x/" + std::string(70, 'n'), 63, "..." + std::string(60, 'n')},
        {"/a/\xE2\x80\x99x", 63, "a\\?x"},  // no such character in the code page
    };
    for (const Case& c : cases) {
        const std::string text = platform::DOS_Directory_Text(c.Host, c.Max);
        EXPECT_EQ(text, c.Text) << c.Host << " in " << c.Max;
        EXPECT_LE(text.size(), c.Max);
    }
}

class DOS_Find_First : public DOS_Files {
  protected:
    DOS_Find_First() {
        test_support::Write_Host_File(Dir.File("REPORT.DAT"), std::vector<uint8_t>(70000));
        test_support::Write_Host_File(Dir.File("b.txt"), {1});
        std::filesystem::permissions(Dir.File("b.txt"), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        test_support::Write_Host_File(Dir.File("averyverylongname.text"), {});
        std::filesystem::create_directory(Dir.File("SUBDIR"));
        // 15 March 2024, 13:45:30 local time.
        std::tm when{};
        when.tm_year = 124;
        when.tm_mon = 2;
        when.tm_mday = 15;
        when.tm_hour = 13;
        when.tm_min = 45;
        when.tm_sec = 30;
        when.tm_isdst = -1;
        const std::time_t t = std::mktime(&when);
        struct timespec times[2] = {{t, 0}, {t, 0}};
        utimensat(AT_FDCWD, Dir.File("REPORT.DAT").c_str(), times, 0);
        // The transfer area is the test's buffer.
        Cpu_Registers regs;
        regs.AX = 0x1A00;
        regs.DS = Segment;
        regs.DX = Buffer_Offset;
        DOS.Interrupt(regs);
    }
    uint16_t Word(int offset) const {
        return static_cast<uint16_t>(Buffer[offset] | (Buffer[offset + 1] << 8));
    }
    std::string Found() const { return reinterpret_cast<const char*>(Buffer + 0x1E); }
};

TEST_F(DOS_Find_First, Fills_The_Transfer_Area) {
    ASSERT_FALSE(Call(0x4E00, "report.dat", 0).Carry);
    EXPECT_EQ(Buffer[0x15], 0x20);
    EXPECT_EQ(Word(0x16), (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(Word(0x18), (44 << 9) | (3 << 5) | 15);
    EXPECT_EQ(Word(0x1A), 70000 & 0xFFFF);
    EXPECT_EQ(Word(0x1C), 1);
    EXPECT_EQ(Found(), "REPORT.DAT");

    Cpu_Registers regs;
    regs.AX = 0x2F00;
    DOS.Interrupt(regs);
    EXPECT_EQ(regs.ES, Segment);
    EXPECT_EQ(regs.BX, Buffer_Offset);
}

TEST_F(DOS_Find_First, Matches_And_Failures) {
    struct Case {
        const char* Name;
        uint16_t Mask;
        uint16_t Error;  // 0: found
        const char* Found;
        uint8_t Attribute;
    };
    const Case cases[] = {
        {"*", 0, 0, "REPORT.DAT", 0x20},  // first in byte order
        {"*.TXT", 0, 0, "b.txt", 0x21},   // read-only files always match
        {"B.TXT", 0x06, 0, "b.txt", 0x21},
        {"AVERY*.*", 0, 0, "averyverylon", 0x20},
        {"SUBDIR", 0x07, 2, "", 0},
        {"SUB*", 0x07, 18, "", 0},
        {"subdir", 0x10, 0, "SUBDIR", 0x10},
        {"*.XYZ", 0x17, 18, "", 0},
        {"NOSUCH", 0x17, 2, "", 0},
        {"NODIR\\*.*", 0, 3, "", 0},
        {"E:*.*", 0, 3, "", 0},
    };
    for (const Case& c : cases) {
        std::memset(Buffer, 0xEE, 43);
        const Cpu_Registers regs = Call(0x4E00, c.Name, c.Mask);
        if (c.Error == 0) {
            EXPECT_FALSE(regs.Carry) << c.Name;
            EXPECT_EQ(Found(), c.Found) << c.Name;
            EXPECT_EQ(Buffer[0x15], c.Attribute) << c.Name;
        } else {
            Expect_Error(regs, c.Error, c.Name);
            EXPECT_EQ(Buffer[0x15], 0xEE) << c.Name;
        }
    }
}

TEST_F(DOS_Files, Unknown_Functions_Fail) {
    for (uint16_t ax : {0x3D00, 0x4F00, 0x0000}) {
        Expect_Error(Call(ax, "X"), 1, std::to_string(ax));
    }
}

}  // namespace
