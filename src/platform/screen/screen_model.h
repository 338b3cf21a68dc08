#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The 25 x 80 text screen of the emulated PC: a grid of cells and a cursor. It is the truth
// of what the user sees; every output, blanking, scroll and echoed answer changes it, and a
// renderer mirrors it to the terminal. Characters stay code page 437 bytes.
class Screen_Model {
  public:
    static constexpr int Rows = 25;
    static constexpr int Columns = 80;
    static constexpr uint8_t Normal_Attribute = 0x07;

    struct Cell {
        uint8_t Char = ' ';
        uint8_t Attribute = Normal_Attribute;
    };

    Screen_Model();

    Cell At(int row, int column) const { return {Chars_[row][column], Attributes_[row][column]}; }
    int Cursor_Row() const { return Cursor_Row_; }
    int Cursor_Column() const { return Cursor_Column_; }
    uint8_t Video_Mode() const { return Video_Mode_; }
    // The column count that the BIOS reports for the mode: 40 in modes 0, 1, 4 and 5.
    uint8_t Mode_Columns() const;
    // Only the text of mode 3 is ever shown; other modes exist so that the screen unit's
    // handling of them can be exercised.
    void Set_Video_Mode(uint8_t mode) { Video_Mode_ = mode; }

    // Places the cursor; positions off the screen are held at its last row or column.
    void Set_Cursor(int row, int column);

    // Scrolls the window (top, left)-(bottom, right), inclusive, up or down by lines rows;
    // the rows that come in are blanks of attribute. Lines 0, or at least the window's
    // height, blanks the whole window. Coordinates are held to the screen.
    void Scroll_Up(int lines, uint8_t attribute, int top, int left, int bottom, int right);
    void Scroll_Down(int lines, uint8_t attribute, int top, int left, int bottom, int right);

    // Console output of one byte at the cursor, as DOS writes standard output: CR to column
    // 0, LF to the next row, BS one column back, BEL nothing; any other byte is stored and
    // the cursor advances, wrapping after column 79. Moving below row 24 scrolls the screen.
    void Put_Char(uint8_t byte);
    // Console output of count bytes, as Put_Char of each in turn; the plain bytes between
    // the control bytes are stored a row's part at a time.
    void Put_Text(const uint8_t* bytes, std::size_t count);

    // The bytes of one row, all 80 of them; as a view, good until the screen changes.
    std::string Row_Bytes(int row) const { return std::string(Row_View(row)); }
    std::string_view Row_View(int row) const {
        return {reinterpret_cast<const char*>(Chars_[row]), Columns};
    }
    // One row as UTF-8, code page 437 shown as Unicode, trailing blanks removed.
    std::string Row_Text(int row) const;
    // The whole screen as 25 lines of Row_Text, each ended by a line feed.
    std::string Text() const;

    // Counts every change, so a renderer can tell whether anything is new.
    uint64_t Changes() const { return Changes_; }

  private:
    void New_Line();
    void Put_Plain(const uint8_t* bytes, std::size_t count);
    void Move_Rows(int from_row, int to_row, int count, int left, int right);
    void Blank_Rows(int first, int last, int left, int right, uint8_t attribute);
    // The cells' characters and attributes apart, so that a row's run of either is one
    // copy or one fill.
    uint8_t Chars_[Rows][Columns];
    uint8_t Attributes_[Rows][Columns];
    int Cursor_Row_ = 0;
    int Cursor_Column_ = 0;
    uint8_t Video_Mode_ = 3;  // 80 x 25 colour text
    uint64_t Changes_ = 0;
};

}  // namespace platform
