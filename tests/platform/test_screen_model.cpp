#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/screen/bios_video.h"
#include "platform/screen/screen_model.h"

using platform::Cpu_Registers;
using platform::Screen_Model;

namespace {

// Writes text at a row, leaving the cursor where it was.
void Put_Text(Screen_Model& screen, int row, int column, const std::string& text) {
    const int r = screen.Cursor_Row(), c = screen.Cursor_Column();
    screen.Set_Cursor(row, column);
    for (char ch : text)
        screen.Put_Char(static_cast<uint8_t>(ch));
    screen.Set_Cursor(r, c);
}

// Rows 0 to 9 read "0".."9" in column 0 and "a".."j" in column 1.
Screen_Model Numbered() {
    Screen_Model screen;
    for (int row = 0; row < 10; ++row)
        Put_Text(screen, row, 0, std::string{char('0' + row), char('a' + row)});
    return screen;
}

std::string Column0(const Screen_Model& screen, int from, int to) {
    std::string out;
    for (int row = from; row <= to; ++row)
        out += static_cast<char>(screen.At(row, 0).Char);
    return out;
}

}  // namespace

TEST(Screen_Model, Starts_Blank_With_The_Cursor_Home) {
    Screen_Model screen;
    EXPECT_EQ(screen.Row_Bytes(12), std::string(80, ' '));
    EXPECT_EQ(screen.At(24, 79).Attribute, 7);
    EXPECT_EQ(screen.Cursor_Row(), 0);
    EXPECT_EQ(screen.Video_Mode(), 3);
}

TEST(Screen_Model, Scrolls_A_Window_Up_And_Down_Inside_It_Only) {
    Screen_Model up = Numbered();
    up.Scroll_Up(1, 0x07, 5, 0, 9, 0);  // column 0 only
    EXPECT_EQ(Column0(up, 0, 9),
              "01234"
              "6789 ");
    EXPECT_EQ(up.At(5, 1).Char, 'f');  // outside the window

    Screen_Model down = Numbered();
    down.Scroll_Down(2, 0x70, 2, 0, 6, 0);
    EXPECT_EQ(Column0(down, 0, 9),
              "01"
              "  234"
              "789");
    EXPECT_EQ(down.At(2, 0).Attribute, 0x70);
    EXPECT_EQ(down.At(4, 0).Attribute, 0x07);

    Screen_Model inner = Numbered();
    inner.Scroll_Up(1, 0x07, 2, 1, 4, 1);  // column 1 only
    std::string columns;
    for (int row = 1; row <= 5; ++row)
        columns += inner.Row_Bytes(row).substr(0, 2);
    EXPECT_EQ(columns, "1b2d3e4 5f");
}

TEST(Screen_Model, A_Count_Of_Zero_Or_The_Height_Blanks_The_Window) {
    for (int lines : {0, 5, 9}) {
        Screen_Model screen = Numbered();
        screen.Scroll_Up(lines, 0x00, 5, 0, 9, 79);
        EXPECT_EQ(Column0(screen, 0, 9), "01234     ") << lines;
        EXPECT_EQ(screen.At(9, 1).Attribute, 0x00) << lines;
    }
    Screen_Model screen = Numbered();
    screen.Scroll_Up(4, 0x07, 5, 0, 9, 79);  // one row short of the height
    EXPECT_EQ(Column0(screen, 0, 9), "012349    ");
}

// Runs of plain bytes go a row's part at a time; what they leave is what the bytes one at a
// time leave: the wrap after column 79, the scroll below row 24 (with the attribute at the
// cursor), the controls between them, the count of changes.
TEST(Screen_Model, Text_Leaves_What_Its_Bytes_One_At_A_Time_Leave) {
    std::string text = "ab\rc\n" + std::string(200, 'x') + "\b\b\a\byz";
    for (int line = 0; line < 30; ++line)
        text += "line " + std::to_string(line) + "\r\n";
    text += std::string(85, 'w') + "\a" + std::string(79, 'v') + "\b\r\n\n";
    Screen_Model at_once, one_by_one;
    at_once.Scroll_Up(1, 0x1e, 24, 0, 24, 79);
    one_by_one.Scroll_Up(1, 0x1e, 24, 0, 24, 79);
    at_once.Put_Text(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (char ch : text)
        one_by_one.Put_Char(static_cast<uint8_t>(ch));
    for (int row = 0; row < Screen_Model::Rows; ++row) {
        EXPECT_EQ(at_once.Row_Bytes(row), one_by_one.Row_Bytes(row)) << row;
        for (int column = 0; column < Screen_Model::Columns; ++column)
            ASSERT_EQ(at_once.At(row, column).Attribute, one_by_one.At(row, column).Attribute);
    }
    EXPECT_EQ(at_once.Cursor_Row(), one_by_one.Cursor_Row());
    EXPECT_EQ(at_once.Cursor_Column(), one_by_one.Cursor_Column());
    EXPECT_EQ(at_once.Changes(), one_by_one.Changes());
}

TEST(Screen_Model, Console_Bytes_Move_The_Cursor_As_DOS_Does) {
    Screen_Model screen;
    for (uint8_t byte : std::string("ab\rc\n\bd\x07"))
        screen.Put_Char(byte);
    EXPECT_EQ(screen.Row_Text(0), "cb");
    // LF keeps the column (1); BS goes back to 0; BEL writes nothing.
    EXPECT_EQ(screen.Row_Text(1), "d");
    EXPECT_EQ(screen.Cursor_Row(), 1);
    EXPECT_EQ(screen.Cursor_Column(), 1);
    screen.Set_Cursor(1, 0);
    screen.Put_Char('\b');  // nothing before column 0
    EXPECT_EQ(screen.Cursor_Column(), 0);
}

TEST(Screen_Model, Wraps_After_Column_79_And_Scrolls_At_Row_24) {
    Screen_Model screen;
    Put_Text(screen, 0, 0, "top");
    screen.Set_Cursor(23, 78);
    for (char ch : std::string("xyz"))
        screen.Put_Char(static_cast<uint8_t>(ch));
    EXPECT_EQ(screen.At(23, 79).Char, 'y');
    EXPECT_EQ(screen.Row_Text(24), "z");
    EXPECT_EQ(screen.Cursor_Row(), 24);

    screen.Put_Char('\r');
    screen.Put_Char('\n');  // at row 24: the screen moves up
    EXPECT_EQ(screen.Cursor_Row(), 24);
    EXPECT_EQ(screen.Cursor_Column(), 0);
    EXPECT_EQ(screen.Row_Text(23), "z");
    EXPECT_EQ(screen.Row_Text(24), "");
    EXPECT_EQ(screen.Row_Text(0), "");  // "top" is gone

    screen.Set_Cursor(24, 79);
    screen.Put_Char('w');  // the last cell also scrolls
    EXPECT_EQ(screen.Row_Text(23), std::string(79, ' ') + "w");
    EXPECT_EQ(screen.Cursor_Row(), 24);
    EXPECT_EQ(screen.Cursor_Column(), 0);
}

TEST(Screen_Model, Keeps_Code_Page_Bytes_And_Shows_Them_As_Unicode) {
    Screen_Model screen;
    Put_Text(screen, 3, 2, "\xC9\xCD\xBB\xBA\xC8\xBC  ");
    EXPECT_EQ(screen.At(3, 2).Char, 0xC9);
    EXPECT_EQ(screen.Row_Bytes(3).substr(0, 10), "  \xC9\xCD\xBB\xBA\xC8\xBC  ");
    EXPECT_EQ(screen.Row_Text(3), "  ╔═╗║╚╝");
    const std::string text = screen.Text();
    EXPECT_EQ(text.substr(0, 4), "\n\n\n ");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST(BIOS_Video, Serves_Cursor_Scroll_And_Mode) {
    Screen_Model screen = Numbered();
    platform::BIOS_Video video(screen);
    Cpu_Registers regs;

    regs.AX = 0x0200;
    regs.DX = 0x1125;
    video.Interrupt(regs);
    EXPECT_EQ(screen.Cursor_Row(), 17);
    EXPECT_EQ(screen.Cursor_Column(), 37);

    regs = {};
    regs.AX = 0x0300;
    video.Interrupt(regs);
    EXPECT_EQ(regs.DX, 0x1125);

    regs = {};
    regs.AX = 0x0601;  // rows 5 to 9 up by one
    regs.BX = 0x0700;
    regs.CX = 0x0500;
    regs.DX = 0x094F;
    video.Interrupt(regs);
    EXPECT_EQ(Column0(screen, 0, 9), "012346789 ");

    regs.AX = 0x0702;  // and down by two
    video.Interrupt(regs);
    EXPECT_EQ(Column0(screen, 0, 9), "01234  678");

    regs = {};
    regs.AX = 0x0F00;
    regs.BX = 0x1234;
    video.Interrupt(regs);
    EXPECT_EQ(regs.AX, 0x5003);  // 80 columns, mode 3
    EXPECT_EQ(regs.BX, 0x0034);  // page 0

    regs = {};
    regs.AX = 0x0E41;  // teletype output: not provided
    regs.BX = 0x1111;
    const uint64_t changes = screen.Changes();
    video.Interrupt(regs);
    EXPECT_EQ(regs.AX, 0x0E41);
    EXPECT_EQ(regs.BX, 0x1111);
    EXPECT_EQ(screen.Changes(), changes);
}
