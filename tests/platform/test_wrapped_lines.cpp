// Text wrapped to a terminal's width: broken at blanks, the later lines indented, blanks
// within a line kept, a word longer than a line cut, characters counted, not bytes.
#include <gtest/gtest.h>

#include "platform/screen/wrapped_lines.h"

namespace {

TEST(Wrapped, BreaksAtBlanksUnderTheIndent) {
    struct Case {
        const char* Text;
        std::size_t Width, Indent;
        const char* Lines;
    };
    const Case cases[] = {
        {"short", 10, 2, "short"},
        {"one two three four", 9, 2, "one two\n  three\n  four"},
        {"exactly ten", 11, 0, "exactly ten"},
        {"exactly ten", 10, 0, "exactly\nten"},
        {"  --map    draw the volume too", 21, 11, "  --map    draw the\n           volume too"},
        {"abcdefghijkl mn", 5, 1, "abcde\n fghi\n jkl\n mn"},
        {"end   ", 3, 0, "end"},
        // Characters, not bytes: an u umlaut is one column.
        {"\xC3\xBC\xC3\xBC\xC3\xBC \xC3\xBC", 5, 0, "\xC3\xBC\xC3\xBC\xC3\xBC \xC3\xBC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Wrapped(c.Text, c.Width, c.Indent), c.Lines) << c.Text;
}

}  // namespace
