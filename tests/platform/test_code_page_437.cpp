#include <gtest/gtest.h>

#include <string>

#include "platform/code_page_437.h"

namespace {

TEST(Cp437, Maps_The_Whole_Code_Page) {
    struct Case {
        uint8_t Byte;
        const char* Utf8;
    } cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x03, "♥"}, {0x0A, "◙"}, {0x1F, "▼"}, {0x20, " "},
        {0x41, "A"}, {0x7E, "~"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"},
        {0xC9, "╔"}, {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"},
        {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xFB, "√"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Cp437_To_Utf8(c.Byte), c.Utf8) << int(c.Byte);
}

// Every byte above 127 goes to the host as its character and comes back as itself.
TEST(Cp437, Names_Above_127_Go_Both_Ways) {
    std::string all;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        all += static_cast<char>(byte);
    const std::string host = platform::DOS_Name_To_Host(all);
    EXPECT_EQ(platform::Host_Name_To_DOS(host), all);
    EXPECT_EQ(platform::DOS_Name_To_Host("CAF\x82.TXT"), "CAFé.TXT");
    EXPECT_EQ(platform::DOS_Name_To_Host("M\x9ALLER"), "MÜLLER");
}

TEST(Cp437, Host_Text_Without_A_Code_Page_Character_Is_A_Question_Mark) {
    struct Case {
        const char* Utf8;
        const char* Cp437;       // as a host name
        const char* Typed_Line;  // as a typed line, which keeps stray bytes
    } cases[] = {
        {"café", "caf\x82", "caf\x82"},
        {"naïve ß", "na\x8Bve \xE1", "na\x8Bve \xE1"},
        {"a’b", "a?b", "a?b"},              // U+2019, not in the code page
        {"日本", "??", "??"},               // three bytes each
        {"\xF0\x9F\x98\x80x", "?x", "?x"},  // four bytes
        {"caf\x82", "caf?", "caf\x82"},     // the code page's own byte, no UTF-8
        {"\xC3", "?", "\xC3"},              // a sequence cut short
        {"\xC0\xAF", "??", "\xC0\xAF"},     // an overlong slash
        {"a\tb\x7F", "a?b?", "a\tb\x7F"},   // control bytes: no DOS name holds them
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Host_Name_To_DOS(c.Utf8), c.Cp437) << c.Utf8;
        EXPECT_EQ(platform::Utf8_To_Cp437(c.Utf8, true), c.Typed_Line) << c.Utf8;
    }
}

}  // namespace
