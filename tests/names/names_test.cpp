// The names both front ends share: upper-casing, surplus dots, derived names, look-up by
// name and by pattern, the classes, and the one check of a plain file name.
#include "names/names.h"

#include <gtest/gtest.h>

#include "names/name_patterns.h"
#include "support/test_run.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace {

// The DOS name as typed, upper-cased, surplus dots taken out.
struct Name_Case {
    const char* Typed;
    const char* Result;
};

class DOS_Name : public testing::TestWithParam<Name_Case> {};

TEST_P(DOS_Name, UpcaseAndStripDots) {
    units::LString<80> name(GetParam().Typed);
    names::Upcase_Name(name);
    names::Strip_Dots(name);
    EXPECT_EQ(name.View(), GetParam().Result);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DOS_Name,
    testing::Values(
        Name_Case{"my.data.txt", "MYDATA.TXT"},
        // Only the last component loses its dots.
        Name_Case{"sub.dir\\out.txt", "SUB.DIR\\OUT.TXT"}, Name_Case{"..\\x1.txt", "..\\X1.TXT"},
        Name_Case{".\\tmp\\a\\t.x.txt", ".\\TMP\\A\\TX.TXT"}, Name_Case{"../a.b.txt", "../AB.TXT"},
        Name_Case{"c:my.data.txt", "C:MYDATA.TXT"}, Name_Case{"a.b\\..", "A.B\\.."},
        Name_Case{"a.b.c", "A.B.C"}, Name_Case{"report", "REPORT"}, Name_Case{"", ""},
        Name_Case{"....", "...."}, Name_Case{"a...b.txt", "AB.TXT"}, Name_Case{".....", "...."},
        Name_Case{"r\xE9sum\xE9.txt", "R\xE9SUM\xE9.TXT"}, Name_Case{"x{y}.dat", "X{Y}.DAT"}));

TEST(Derived_DOS_Name, Drops_The_Last_Letter_Or_Makes_TEXT_TXT_Then_Strips_Dots) {
    struct Case {
        const char* Stored;
        const char* Derived;
    };
    for (const Case& c :
         {Case{"RUN1.SASU", "RUN1.SAS"}, Case{"A.B.SADA", "AB.SAD"}, Case{"LAB.TADA", "LAB.TAD"},
          Case{"EXPERIMNT1.SASU", "EXPERIMNT1.SAS"}, Case{"run1.Sasu", "run1.Sas"},
          Case{"NOTES.TEXT", "NOTES.TXT"}, Case{"MY.NOTES.TEXT", "MYNOTES.TXT"},
          Case{"A.TEXT", "A.TXT"}, Case{"..TEXT.SASU", "TEXT.SAS"}, Case{"X", ""}, Case{"", ""}}) {
        const units::LString<15> stored(c.Stored);
        EXPECT_EQ(names::Derived_DOS_Name(stored).View(), c.Derived) << c.Stored;
    }
}

TEST(Find_Entry, Matches_Byte_For_Byte_And_The_First_Wins) {
    builder::Volume_Builder b("LOOK");
    b.Add_Text_File("Sort.TEXT", "x");
    b.Add_Text_File("SORT.TEXT", "y");
    b.Add_Text_File("SORT.TEXT", "z");
    test_support::Test_Run run(b);
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(names::Find_Entry(run.Volume, "SORT.TEXT"), 2);
    EXPECT_EQ(names::Find_Entry(run.Volume, "Sort.TEXT"), 1);
    EXPECT_EQ(names::Find_Entry(run.Volume, "sort.text"), 0);
    EXPECT_EQ(names::Find_Entry(run.Volume, "SORT.TEXT "), 0);
}

// The scripted commands: the stored name exactly first, else without regard to the case
// of a to z, the first in directory order.
TEST(Find_Entry_Any_Case, Exact_First_Then_The_First_Of_Any_Case) {
    builder::Volume_Builder b("LOOK");
    b.Add_Text_File("Sort.TEXT", "x");
    b.Add_Text_File("SORT.TEXT", "y");
    b.Add_Text_File("hello.text", "z");
    b.Add_Text_File(
        "\x81"
        "BER.TEXT",
        "u");
    test_support::Test_Run run(b);
    volume::Read_Directory(run.Volume);
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume, "SORT.TEXT"), 2);
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume, "Sort.TEXT"), 1);
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume, "sort.text"), 1);
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume, "HELLO.TEXT"), 3);
    // Bytes above 127 are compared as they are.
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume,
                                         "\x81"
                                         "ber.text"),
              4);
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume,
                                         "\x9A"
                                         "ber.text"),
              0);
    EXPECT_EQ(names::Find_Entry_Any_Case(run.Volume, "SORT.TEX"), 0);
}

TEST(Name_Patterns, Match_As_Names_Compare) {
    struct Case {
        const char* Pattern;
        const char* Stored;
        bool Matches;
    };
    const Case cases[] = {
        {"*.TEXT", "HELLO.TEXT", true},
        {"*.text", "HELLO.TEXT", true},
        {"*.TEXT", "hello.text", true},
        {"*.TEXT", "A.B.TEXT", true},
        {"*.TEXT", "HELLO.TEX", false},
        {"*", "", true},
        {"*", "ANY.CODE", true},
        {"RUN?.SA*", "RUN1.SASU", true},
        {"RUN?.SA*", "RUN12.SASU", false},
        {"RUN?", "RUN", false},
        {"*A*B*C", "XAXBXC", true},
        {"*A*B*C", "XAXCXB", false},
        {"[RL]*", "LAB.TADA", true},
        {"[rl]*", "LAB.TADA", true},
        {"[a-m]*", "LAB.TADA", true},
        {"[A-M]*", "run1.sasu", false},
        {"[!R]*", "RUN1.SASU", false},
        {"[^R]*", "LAB.TADA", true},
        {"[]]X", "]X", true},
        {"[*]", "*", true},
        {"[*]", "A", false},
        {"A[", "A[", true},
        {"A[B", "AB", false},
        {"?", "\x81", true},
        // Bytes above 127 have no case of their own.
        {"\x81*",
         "\x81"
         "BER.TEXT",
         true},
        {"\x9A*",
         "\x81"
         "BER.TEXT",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names::Matches_Name_Pattern(c.Pattern, c.Stored), c.Matches)
            << c.Pattern << " " << c.Stored;
    }
    EXPECT_TRUE(names::Is_Name_Pattern("*.TEXT"));
    EXPECT_TRUE(names::Is_Name_Pattern("A[1]"));
    EXPECT_FALSE(names::Is_Name_Pattern("HELLO.TEXT"));
}

TEST(Command_Class, Kind_TEXT_Is_Text_Whatever_The_Name) {
    struct Case {
        const char* Name;
        int16_t Kind;
        volume::File_Class Class;
        const char* Derived;
    };
    using volume::File_Class;
    for (const Case& c :
         {Case{"SYSTEM.SYNTAX", builder::Kind::Text, File_Class::TEXT, "SYSTEMSYNTAX.TXT"},
          Case{"hello.text", builder::Kind::Text, File_Class::TEXT, "hello.txt"},
          Case{"Notes.Text", builder::Kind::Text, File_Class::TEXT, "Notes.Txt"},
          Case{"README", builder::Kind::Text, File_Class::TEXT, "README.TXT"},
          Case{"RUN1.SASU", builder::Kind::Text, File_Class::TEXT, "RUN1SASU.TXT"},
          Case{"NOTES.TEXT", builder::Kind::Data, File_Class::TEXT, "NOTES.TXT"},
          Case{"RUN1.SASU", builder::Kind::Data, File_Class::SASU, "RUN1.SAS"},
          Case{"hello.text", builder::Kind::Data, File_Class::OTHER, "hello.tex"},
          Case{"PROG.CODE", builder::Kind::Code, File_Class::OTHER, "PROG.COD"}}) {
        volume::Directory_Entry e;
        e.File_Name = units::LString<15>(c.Name);
        e.File_Kind = c.Kind;
        EXPECT_EQ(names::Command_Class(e), c.Class) << c.Name << " " << c.Kind;
        EXPECT_EQ(names::Derived_Command_Name(e).View(), c.Derived) << c.Name << " " << c.Kind;
    }
}

TEST(Classes, Data_And_Text) {
    using volume::File_Class;
    for (File_Class c : {File_Class::SASU, File_Class::SADA, File_Class::TASU, File_Class::TADA,
                         File_Class::STSU, File_Class::STDA}) {
        EXPECT_TRUE(names::Is_Data_Class(c));
        EXPECT_FALSE(names::Is_Text_Class(c));
    }
    EXPECT_FALSE(names::Is_Data_Class(File_Class::TEXT));
    EXPECT_TRUE(names::Is_Text_Class(File_Class::TEXT));
    EXPECT_FALSE(names::Is_Data_Class(File_Class::OTHER));
    EXPECT_FALSE(names::Is_Text_Class(File_Class::OTHER));
}

TEST(Check_Plain_Name, Gives_The_Reason) {
    using names::Name_Problem;
    struct Case {
        std::string Name;
        Name_Problem Problem;
    };
    const Case cases[] = {
        {"RUN1.SAS", Name_Problem::None},
        {"EXPERIMNT1.SAS", Name_Problem::None},
        {".SAS", Name_Problem::None},
        {"r\xE9sum\xE9.txt", Name_Problem::None},
        {"", Name_Problem::Empty},
        {std::string(81, 'A'), Name_Problem::Too_Long},
        {std::string(80, 'A'), Name_Problem::None},
        {".", Name_Problem::Directory_Name},
        {"..", Name_Problem::Directory_Name},
        {"A\\B.SAS", Name_Problem::Path_Or_Drive},
        {"A/B.SAS", Name_Problem::Path_Or_Drive},
        {"A:B.SAS", Name_Problem::Path_Or_Drive},
        {"A\tB.SAS", Name_Problem::Control_Character},
        {"A\x7F.SAS", Name_Problem::Control_Character},
        {std::string("A\0B", 3), Name_Problem::Control_Character},
        {"A?.SAS", Name_Problem::Wildcard},
        {"*.SAS", Name_Problem::Wildcard},
        {"P+Q.SAS", Name_Problem::Refused_By_DOS},
        {"A|B", Name_Problem::Refused_By_DOS},
        {"\"Q\".SAS", Name_Problem::Refused_By_DOS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names::Check_Plain_Name(c.Name, names::Name_Source::Typed), c.Problem) << c.Name;
        EXPECT_FALSE(names::Describe(c.Problem).empty());
    }
}

// What a damaged directory stores (.., an empty name, dots before the suffix) can derive a
// name that begins with a dot: a hidden host file. From the disk such a name is refused;
// typed, the user chose it.
TEST(Check_Plain_Name, Refuses_A_Hidden_Name_From_The_Disk) {
    struct Case {
        const char* Stored;
        int16_t Kind;
        const char* Derived;
    };
    for (const Case& c :
         {Case{"..", builder::Kind::Text, ".TXT"}, Case{"", builder::Kind::Text, ".TXT"},
          Case{"..TEXT", builder::Kind::Text, ".TXT"}, Case{"...", builder::Kind::Text, ".TXT"},
          Case{"..SASU", builder::Kind::Data, ".SAS"},
          Case{"...SADA", builder::Kind::Data, ".SAD"}}) {
        volume::Directory_Entry e;
        e.File_Name = units::LString<15>(c.Stored);
        e.File_Kind = c.Kind;
        const auto derived = names::Derived_Command_Name(e);
        EXPECT_EQ(derived.View(), c.Derived) << c.Stored;
        EXPECT_EQ(names::Check_Plain_Name(derived.View(), names::Name_Source::From_Disk),
                  names::Name_Problem::Hidden)
            << c.Stored;
        EXPECT_EQ(names::Check_Plain_Name(derived.View(), names::Name_Source::Typed),
                  names::Name_Problem::None)
            << c.Stored;
    }
    // The menu's batch derives its names alike.
    EXPECT_EQ(names::Derived_DOS_Name(units::LString<15>("..SASU")).View(), ".SAS");
    for (const char* name : {".PROFILE", "...", ".A"}) {
        EXPECT_EQ(names::Check_Plain_Name(name, names::Name_Source::From_Disk),
                  names::Name_Problem::Hidden)
            << name;
    }
    // A dot after the first character hides nothing; . and .. stay directory names.
    EXPECT_EQ(names::Check_Plain_Name("A.TXT", names::Name_Source::From_Disk),
              names::Name_Problem::None);
    EXPECT_EQ(names::Check_Plain_Name("..", names::Name_Source::From_Disk),
              names::Name_Problem::Directory_Name);
    EXPECT_EQ(names::Check_Plain_Name("./A", names::Name_Source::From_Disk),
              names::Name_Problem::Path_Or_Drive);
}

}  // namespace
