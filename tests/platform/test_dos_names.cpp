#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_names.h"
#include "support/test_run.h"

namespace {

using platform::DOS_Wildcard_Match;
using platform::Match_DOS_Component;
using platform::Resolve_DOS_Name;

TEST(DOS_Names, Match_Prefers_Exact_Spelling_Then_First_In_Byte_Order) {
    const std::vector<std::string> names = {"report.dat", "Report.Dat", "REPORT.DAT", "other"};
    struct Case {
        const char* Typed;
        int Expected;
    };
    const Case cases[] = {
        {"report.dat", 0},  // exact, although not first in byte order
        {"Report.Dat", 1}, {"REPORT.DAT", 2},
        {"rEpOrT.dAt", 2},  // no exact spelling: "REPORT.DAT" sorts first
        {"OTHER", 3},      {"report", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Match_DOS_Component(names, c.Typed), c.Expected) << c.Typed;
    }
}

TEST(DOS_Names, Wildcards) {
    struct Case {
        const char* Pattern;
        const char* Name;
        bool Expected;
    };
    const Case cases[] = {
        {"*.*", "README", true},
        {"*.*", "report.dat", true},
        {"*.DAT", "report.dat", true},
        {"*.TXT", "report.dat", false},
        {"R?PORT.DAT", "Report.dat", true},
        {"R?.DAT", "REPORT.DAT", false},
        {"REP*.*", "REPORT", true},
        {"A*B*C", "aXXbYc", true},
        {"A*B*C", "aXXbYcd", false},
        {"?", "", false},
        {"REPORT.DAT", "REPORT.DA", false},
        {"*", "x.y.z", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DOS_Wildcard_Match(c.Pattern, c.Name), c.Expected)
            << c.Pattern << " / " << c.Name;
    }
}

class DOS_Names_On_Host : public testing::Test {
  protected:
    DOS_Names_On_Host() : Cwd(Dir.Path()) {
        std::filesystem::create_directory(Dir.File("Sub"));
        test_support::Write_Host_File(Dir.File("Sub/Data.txt"), {1});
        test_support::Write_Host_File(Dir.File("Sub/DATA.TXT"), {2});
        test_support::Write_Host_File(Dir.File("plain"), {3});
        std::filesystem::create_directory(Dir.File("Über"));
        Here = std::filesystem::current_path().string();
    }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
    platform::Posix_Host_Files Files;
    std::string Here;
};

TEST_F(DOS_Names_On_Host, Resolves_Components_As_DOS_Does) {
    struct Case {
        std::string Name;
        std::string Host_Path;  // below the current directory
    };
    const Case cases[] = {
        {"SUB\\data.txt", "/Sub/DATA.TXT"},  // ambiguous: first in byte order
        {"sub/Data.txt", "/Sub/Data.txt"},   // exact spelling wins
        {"C:sub\\DATA.TXT", "/Sub/DATA.TXT"},
        {"c:.\\SUB\\..\\PLAIN", "/plain"},
        {"Sub\\New.Dat", "/Sub/New.Dat"},  // a new name is kept as spelled
        {"sub\\.", "/Sub"},
        {"\x9A"
         "ber\\M\x9ALLER.\x8E",
         "/Über/MÜLLER.Ä"},  // code page 437 to UTF-8
        {"\x9A"
         "BER\\x",
         "/Über/x"},  // the existing Über
    };
    for (const Case& c : cases) {
        const auto resolved = Resolve_DOS_Name(Files, c.Name, false);
        EXPECT_EQ(resolved.DOS_Error, 0) << c.Name;
        EXPECT_EQ(resolved.Host_Path, Here + c.Host_Path) << c.Name;
    }
}

TEST_F(DOS_Names_On_Host, Absolute_Names_Start_At_The_Host_Root) {
    std::string dos = "C:" + Here + "/SUB/data.TXT";
    for (char& c : dos) {
        if (c == '/')
            c = '\\';
    }
    const auto resolved = Resolve_DOS_Name(Files, dos, false);
    EXPECT_EQ(resolved.DOS_Error, 0);
    EXPECT_EQ(resolved.Host_Path, Here + "/Sub/DATA.TXT");
    EXPECT_EQ(resolved.Directory, Here + "/Sub");
    EXPECT_EQ(resolved.Last, "data.TXT");
}

TEST_F(DOS_Names_On_Host, Refuses_What_DOS_Refuses_With_Path_Not_Found) {
    struct Case {
        std::string Name;
        bool Wildcards;
    };
    const Case cases[] = {
        {"D:PLAIN", false},
        {"A:PLAIN", false},
        {"NOSUCH\\X", false},
        {"PLAIN\\X", false},
        {"", false},
        {"C:", false},
        {"SUB\\", false},
        {"SUB\\\\X", false},
        {"\\..", false},
        {"*.TXT", false},
        {"S*\\X", true},
        {"SUB:X", false},
        {"A\"B", false},
        {"A+B", false},
        {"A,B", false},
        {"A;B", false},
        {"A<B", false},
        {"A=B", false},
        {"A>B", false},
        {"A[B", false},
        {"A]B", false},
        {"A|B", false},
        {"A\x01"
         "B",
         false},
        {"A\x1F"
         "B",
         true},
        {"A\x7F"
         "B",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolve_DOS_Name(Files, c.Name, c.Wildcards).DOS_Error, 3) << c.Name;
    }
    EXPECT_EQ(Resolve_DOS_Name(Files, "SUB\\*.T?T", true).DOS_Error, 0);
}

}  // namespace
