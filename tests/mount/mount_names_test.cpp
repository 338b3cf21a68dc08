// The host names of a mount: plain names as they are, the others escaped, names given
// twice told apart.
#include "mount/mount_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Name_Case {
    std::string Stored;
    std::string Shown;
};
void PrintTo(const Name_Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.Stored);
}

class Mount_Host_Name : public testing::TestWithParam<Name_Case> {};

TEST_P(Mount_Host_Name, PlainOrEscaped) {
    EXPECT_EQ(mount::Host_Name(GetParam().Stored), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Mount_Host_Name,
    testing::Values(Name_Case{"HELLO.TEXT", "HELLO.TEXT"}, Name_Case{"Sort.text", "Sort.text"},
                    // A plain name keeps its % as it is; an escaped one has it escaped.
                    Name_Case{"50%.TEXT", "50%.TEXT"}, Name_Case{"A/B%.TEXT", "A%2FB%25.TEXT"},
                    Name_Case{"..", "%2E."}, Name_Case{".", "%2E"},
                    Name_Case{".HIDDEN", "%2EHIDDEN"}, Name_Case{"", "%"},
                    Name_Case{"A\\B:C", "A%5CB%3AC"}, Name_Case{"X\x01Y\x7F", "X%01Y%7F"},
                    Name_Case{"*?+|", "%2A%3F%2B%7C"},
                    // Code page 437 above 127 as DOS writes it on the host, escaped or not.
                    Name_Case{"GR\x81\xE1"
                              "E",
                              "GRüßE"},
                    Name_Case{"\x81/", "ü%2F"}));

struct Apart_Case {
    std::vector<std::string> Given;
    std::vector<std::string> Told_Apart;
};
void PrintTo(const Apart_Case& c, std::ostream* out) {
    *out << testing::PrintToString(c.Given);
}

class Mount_Tell_Apart : public testing::TestWithParam<Apart_Case> {};

TEST_P(Mount_Tell_Apart, FirstKeepsItsName) {
    std::vector<std::string> names = GetParam().Given;
    mount::Tell_Apart(names);
    EXPECT_EQ(names, GetParam().Told_Apart);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Mount_Tell_Apart,
    testing::Values(
        Apart_Case{{"A.TEXT", "B.TEXT"}, {"A.TEXT", "B.TEXT"}},
        Apart_Case{{"A.TEXT", "A.TEXT", "A.TEXT"}, {"A.TEXT", "A~2.TEXT", "A~3.TEXT"}},
        // A number never takes the name of a file that has it as its own, before or after.
        Apart_Case{{"A.TEXT", "A.TEXT", "A~2.TEXT"}, {"A.TEXT", "A~3.TEXT", "A~2.TEXT"}},
        Apart_Case{{"NOEXT", "NOEXT"}, {"NOEXT", "NOEXT~2"}},
        Apart_Case{{"%2E.", "%2E."}, {"%2E.", "%2E~2."}},
        Apart_Case{{"A.B.TXT", "A.B.TXT"}, {"A.B.TXT", "A.B~2.TXT"}}));

}  // namespace
