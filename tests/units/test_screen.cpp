#include <gtest/gtest.h>

#include <string>

#include "platform/dos/host_files.h"
#include "platform/doubles/scripted_input.h"
#include "platform/machine.h"
#include "units/console_io.h"
#include "units/screen.h"

namespace {

struct Screen_Unit : ::testing::Test {
    platform::Posix_Host_Files Files;
    platform::Scripted_Input Input;
    platform::Machine Machine{Files, Input};
    units::SCREEN Screen{Machine};
    platform::Screen_Model& Model = Machine.Screen;

    void SetUp() override { Screen.Initialise(); }

    // Fills every cell with a letter, so that blanking shows.
    void Fill() {
        Model.Set_Cursor(0, 0);
        for (int i = 0; i < 25 * 80 - 1; ++i)
            Model.Put_Char('#');
    }
};

struct Scroll_Case {
    uint8_t Mode, Lines, Top, Left, Bottom, Right;
    bool Down;
    uint16_t AX, CX, DX;
};

}  // namespace

TEST_F(Screen_Unit, Scroll_Window_Limits_The_Window_And_The_Count) {
    const Scroll_Case cases[] = {
        // The menu window: 8 rows, so the count becomes 0 and the window is blanked.
        {3, 8, 10, 13, 17, 63, false, 0x0600, 0x0A0D, 0x113F},
        {3, 1, 5, 0, 9, 79, false, 0x0601, 0x0500, 0x094F},
        {3, 4, 5, 0, 9, 79, false, 0x0604, 0x0500, 0x094F},
        {3, 5, 5, 0, 9, 79, false, 0x0600, 0x0500, 0x094F},
        {3, 2, 5, 0, 9, 79, true, 0x0702, 0x0500, 0x094F},
        {3, 1, 30, 0, 30, 79, false, 0x0600, 0x1800, 0x184F},  // top 30 -> 24
        {3, 1, 20, 0, 40, 79, false, 0x0601, 0x1400, 0x184F},  // bottom 40 -> 24
        {3, 0, 20, 0, 10, 79, false, 0x0600, 0x1400, 0x144F},  // bottom above top: row 20
        {3, 1, 20, 0, 10, 79, false, 0x0600, 0x1400, 0x144F},
        {3, 3, 22, 90, 24, 200, false, 0x0600, 0x164F, 0x184F},
        {3, 1, 0, 30, 24, 10, false, 0x0601, 0x001E, 0x181E},  // right left of left
        {1, 1, 0, 0, 24, 79, false, 0x0601, 0x0000, 0x1827},   // 40 columns: 79 -> 39
        {1, 1, 0, 50, 24, 79, false, 0x0601, 0x0027, 0x1827},  // one column wide
    };
    for (const Scroll_Case& c : cases) {
        Model.Set_Video_Mode(c.Mode);
        Screen.Scroll_Window(c.Lines, 7, c.Top, c.Left, c.Bottom, c.Right, c.Down);
        const auto& r = Screen.Screen_Registers;
        SCOPED_TRACE(::testing::Message()
                     << int(c.Lines) << " " << int(c.Top) << " " << int(c.Left) << " "
                     << int(c.Bottom) << " " << int(c.Right) << " mode " << int(c.Mode));
        EXPECT_EQ(r.AX, c.AX);
        EXPECT_EQ(r.BX, 0x0700);
        EXPECT_EQ(r.CX, c.CX);
        EXPECT_EQ(r.DX, c.DX);
    }
}

TEST_F(Screen_Unit, The_Menu_Window_Is_Blanked_And_Nothing_Around_It) {
    Fill();
    Screen.Scroll_Window(8, 7, 10, 13, 17, 63, false);
    EXPECT_EQ(Model.Row_Bytes(10),
              std::string(13, '#') + std::string(51, ' ') + std::string(16, '#'));
    EXPECT_EQ(Model.Row_Bytes(17), Model.Row_Bytes(10));
    EXPECT_EQ(Model.Row_Bytes(9), std::string(80, '#'));
    EXPECT_EQ(Model.Row_Bytes(18), std::string(80, '#'));
}

TEST_F(Screen_Unit, Clear_Screen_Blanks_With_Attribute_7_Or_0_By_Mode) {
    const struct {
        uint8_t Mode;
        uint8_t Attribute;
        uint16_t DX;
    } cases[] = {{3, 7, 0x184F}, {0, 7, 0x1827}, {7, 7, 0x184F},
                 {4, 0, 0x1827}, {5, 0, 0x1827}, {6, 0, 0x184F}};
    for (const auto& c : cases) {
        Fill();
        Model.Set_Cursor(12, 40);
        Model.Set_Video_Mode(c.Mode);
        Screen.Clear_Screen();
        SCOPED_TRACE(int(c.Mode));
        EXPECT_EQ(Screen.Screen_Registers.AX, 0x0600);
        EXPECT_EQ(Screen.Screen_Registers.BX, c.Attribute << 8);
        EXPECT_EQ(Screen.Screen_Registers.DX, c.DX);
        EXPECT_EQ(Model.At(0, 0).Char, ' ');
        EXPECT_EQ(Model.At(24, c.DX & 0xFF).Attribute, c.Attribute);
        EXPECT_EQ(Model.Cursor_Row(), 12);  // the cursor stays
        EXPECT_EQ(Model.Cursor_Column(), 40);
    }
}

TEST_F(Screen_Unit, Set_Cursor_Wraps_At_25_Rows_And_80_Columns) {
    const struct {
        uint8_t Row, Column, Want_Row, Want_Column;
    } cases[] = {{24, 79, 24, 79}, {25, 80, 0, 0}, {26, 81, 1, 1}, {255, 255, 5, 15}};
    for (const auto& c : cases) {
        Screen.Set_Cursor(c.Row, c.Column);
        EXPECT_EQ(Screen.Screen_Registers.AX, 0x0200);
        EXPECT_EQ(Screen.Screen_Registers.BX, 0x0000);
        EXPECT_EQ(Model.Cursor_Row(), c.Want_Row) << int(c.Row);
        EXPECT_EQ(Model.Cursor_Column(), c.Want_Column) << int(c.Column);
    }
    uint8_t row = 0, column = 0;
    Screen.Cursor_Position(row, column, true);
    EXPECT_EQ(Screen.Screen_Registers.AX >> 8, 0x03);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 15);
}

TEST_F(Screen_Unit, BIOS_Call_Issues_Only_Interrupts_10h_To_1Fh) {
    uint16_t AX = 0x0F00, BX = 0xAAAA, CX = 0xBBBB, DX = 0xCCCC;
    Screen.BIOS_Call(0x10, AX, BX, CX, DX);
    EXPECT_EQ(AX, 0x5003);
    EXPECT_EQ(BX, 0x00AA);

    uint8_t mode = 0, columns = 0, page = 9;
    Screen.Get_Video_Mode(mode, columns, page);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(columns, 80);
    EXPECT_EQ(page, 0);

    // 110h would be 10h if the number were cut to a byte.
    for (uint16_t number : {0x20, 0x0F, 0x0110}) {
        AX = 0x0200;
        BX = 0x0000;
        CX = 0x1234;
        DX = 0x0505;
        const uint64_t changes = Model.Changes();
        Screen.BIOS_Call(number, AX, BX, CX, DX);
        EXPECT_EQ(Model.Changes(), changes) << number;
        EXPECT_EQ(AX, 0x0200);
        EXPECT_EQ(BX, 0x0000);
        EXPECT_EQ(CX, 0x1234);
        EXPECT_EQ(DX, 0x0505);
    }
}

TEST_F(Screen_Unit, Initialise_Runs_Once) {
    units::SCREEN screen(Machine);
    screen.Display_Page = 3;
    screen.Initialise();
    EXPECT_EQ(screen.Display_Page, 0);
    screen.Display_Page = 2;
    screen.Initialise();
    EXPECT_EQ(screen.Display_Page, 2);
}

TEST_F(Screen_Unit, Write_At_Places_The_Text_With_No_Line_End) {
    units::Write_At(Screen, 23, 0, "Default drive and path : ");
    EXPECT_EQ(Model.Row_Text(23), "Default drive and path :");
    EXPECT_EQ(Model.Cursor_Row(), 23);
    EXPECT_EQ(Model.Cursor_Column(), 25);

    units::Write_At(Screen, 2, 0, std::string(60, 'x'));  // an LSTRING(49) holds 49
    EXPECT_EQ(Model.Row_Text(2), std::string(49, 'x'));

    units::Write_At(Screen, 4, 70, units::LString<15>("SA.SASU"));
    units::Write_Text(Machine, "\xBA");
    units::Write_Line_End(Machine);
    EXPECT_EQ(Model.Row_Bytes(4).substr(70), "SA.SASU\xBA  ");
    EXPECT_EQ(Model.Cursor_Row(), 5);
    EXPECT_EQ(Model.Cursor_Column(), 0);
}

TEST_F(Screen_Unit, Read_Line_Comes_From_The_Console) {
    Input.Add("a:demo");
    Screen.Set_Cursor(20, 30);
    EXPECT_EQ(units::Read_Line(Machine), "a:demo");
    EXPECT_EQ(Model.Row_Text(20), std::string(30, ' ') + "a:demo");
    EXPECT_THROW(units::Read_Line(Machine), platform::End_Of_Input);
}

TEST(Hex_Field, Is_Zero_Padded_Upper_Case_Hex) {
    EXPECT_EQ(units::Hex_Field(0x80, 14), "00000000000080");
    EXPECT_EQ(units::Hex_Field(0, 14), "00000000000000");
    EXPECT_EQ(units::Hex_Field(0xBEEF, 6), "00BEEF");
    EXPECT_EQ(units::Hex_Field(0xFFFFFFFF, 4), "FFFFFFFF");  // never cut
}
