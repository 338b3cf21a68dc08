#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "support/test_run.h"
#include "units/direct.h"

namespace {

using units::LString;

// The current directory as DOS shows it: the host components joined by backslashes.
std::string DOS_Directory() {
    std::string text = std::filesystem::current_path().string().substr(1);
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    return text;
}

class DIRECT_Test : public testing::Test {
  protected:
    test_support::Test_Run Run;
    units::DIRECT& Direct = Run.Units.Direct;
};

TEST_F(DIRECT_Test, Get_Path_Of_The_Root) {
    test_support::Current_Directory_Guard root("/");
    LString<80> path("unchanged");
    uint16_t error = 0xFFFF;
    Direct.Get_Path(0, path, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(path, "C:\\");
}

TEST_F(DIRECT_Test, Get_Path_Of_A_Subdirectory) {
    std::filesystem::create_directories(Run.Dir.File("Util/PSYS"));
    test_support::Current_Directory_Guard inner(Run.Dir.File("Util/PSYS"));
    ASSERT_LT(DOS_Directory().size(), 64u);
    for (uint8_t drive : {0, 3}) {
        LString<80> path;
        uint16_t error = 0xFFFF;
        Direct.Get_Path(drive, path, error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(path, "C:\\" + DOS_Directory());
    }
}

TEST_F(DIRECT_Test, Get_Path_Failures_Leave_The_Path) {
    struct Case {
        uint8_t Drive;
        uint16_t Error;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{5, 1}}) {
        LString<80> path("unchanged");
        uint16_t error = 0xFFFF;
        Direct.Get_Path(c.Drive, path, error);
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(path, "unchanged");
    }
}

TEST_F(DIRECT_Test, Get_Path_Needs_One_Character_To_Spare) {
    // A current directory of exactly 36 characters as DOS shows it.
    const std::size_t base = DOS_Directory().size();
    ASSERT_LT(base + 2, 36u);
    const std::string padded = Run.Dir.File(std::string(36 - base - 1, 'd'));
    std::filesystem::create_directory(padded);
    test_support::Current_Directory_Guard inner(padded);
    ASSERT_EQ(DOS_Directory().size(), 36u);

    LString<40> fits;
    uint16_t error = 0xFFFF;
    Direct.Get_Path(0, fits, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(fits, "C:\\" + DOS_Directory());
    LString<39> short_by_one("unchanged");
    Direct.Get_Path(0, short_by_one, error);
    EXPECT_EQ(error, 2);
    EXPECT_EQ(short_by_one, "unchanged");
}

// DOS holds 63 characters of directory; the host may have more. The path then still says
// where files go: its last components after "...".
TEST_F(DIRECT_Test, Get_Path_Of_A_Host_Directory_Too_Long_For_DOS) {
    const std::string deep = Run.Dir.File(std::string(40, 'a') + "/" + std::string(40, 'b'));
    std::filesystem::create_directories(deep);
    test_support::Current_Directory_Guard inner(deep);
    LString<80> path("unchanged");
    uint16_t error = 0xFFFF;
    Direct.Get_Path(0, path, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(path, "C:\\...\\" + std::string(40, 'b'));
}

class DIRECT_Find : public DIRECT_Test {
  protected:
    DIRECT_Find() {
        test_support::Write_Host_File(Run.Dir.File("REPORT.DAT"), std::vector<uint8_t>(70000));
        std::tm when{};
        when.tm_year = 90;  // 2 January 1990, 08:04:06 local time
        when.tm_mon = 0;
        when.tm_mday = 2;
        when.tm_hour = 8;
        when.tm_min = 4;
        when.tm_sec = 6;
        when.tm_isdst = -1;
        const std::time_t t = std::mktime(&when);
        const struct timespec times[2] = {{t, 0}, {t, 0}};
        ::utimensat(AT_FDCWD, Run.Dir.File("REPORT.DAT").c_str(), times, 0);
        std::filesystem::create_directory(Run.Dir.File("SUBDIR"));
        Area_Offset = Run.Units.Suputl.Link(Area, sizeof Area);
        // A transfer area of the caller's own, which Find_File must give back.
        units::Registers regs;
        Run.Units.Suputl.Clear_Registers(regs);
        regs.AX = 0x1A00;
        regs.DX = Area_Offset;
        units::DOS_Call(Run.Machine, regs);
    }
    void Expect_Transfer_Area_Kept() {
        units::Registers regs;
        Run.Units.Suputl.Clear_Registers(regs);
        regs.AX = 0x2F00;
        units::DOS_Call(Run.Machine, regs);
        EXPECT_EQ(regs.ES, Run.Units.Suputl.Data_Segment);
        EXPECT_EQ(regs.BX, Area_Offset);
    }
    uint8_t Area[43] = {};
    uint16_t Area_Offset = 0;
};

TEST_F(DIRECT_Find, Finds_A_File) {
    uint8_t attribute = 0;
    uint16_t time = 0, date = 0, high = 0, low = 0, error = 0xFFFF;
    LString<12> found;
    Direct.Find_File(LString<80>("report.dat"), 7, attribute, time, date, high, low, found, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(found, "REPORT.DAT");
    EXPECT_EQ(attribute, 0x20);
    EXPECT_EQ(time, (8 << 11) | (4 << 5) | 3);
    EXPECT_EQ(date, (10 << 9) | (1 << 5) | 2);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 70000 - 65536);
    Expect_Transfer_Area_Kept();
    EXPECT_EQ(Area[0x15], 0);  // the search used the prefix's area, not the caller's
}

TEST_F(DIRECT_Find, Failures_Leave_The_Outputs) {
    struct Case {
        const char* Name;
        uint16_t Error;
    };
    const Case cases[] = {
        {"SUBDIR", 2},         {"NONE.DAT", 2}, {"*.XYZ", 1}, {"NODIR\\REPORT.DAT", 103},
        {"B:REPORT.DAT", 103},
    };
    for (const Case& c : cases) {
        uint8_t attribute = 0x55;
        uint16_t time = 1, date = 2, high = 3, low = 4, error = 0xFFFF;
        LString<12> found("KEEP");
        Direct.Find_File(LString<80>(c.Name), 7, attribute, time, date, high, low, found, error);
        EXPECT_EQ(error, c.Error) << c.Name;
        EXPECT_EQ(attribute, 0x55) << c.Name;
        EXPECT_EQ(time + date + high + low, 10) << c.Name;
        EXPECT_EQ(found, "KEEP") << c.Name;
        Expect_Transfer_Area_Kept();
    }
}

}  // namespace
