#include "platform/screen/screen_model.h"

#include <algorithm>
#include <cstring>

#include "platform/code_page_437.h"

namespace platform {

namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Holds a scroll window to the screen; false when nothing of it is left. A count of 0, or
// one of at least the window's height, becomes the height: the whole window is blanked.
bool Fit_Window(int& lines, int& top, int& left, int& bottom, int& right) {
    top = Clamp(top, 0, Screen_Model::Rows - 1);
    bottom = Clamp(bottom, 0, Screen_Model::Rows - 1);
    left = Clamp(left, 0, Screen_Model::Columns - 1);
    right = Clamp(right, 0, Screen_Model::Columns - 1);
    if (top > bottom || left > right)
        return false;
    const int height = bottom - top + 1;
    if (lines <= 0 || lines >= height)
        lines = height;
    return true;
}

}  // namespace

Screen_Model::Screen_Model() = default;

uint8_t Screen_Model::Mode_Columns() const {
    switch (Video_Mode_) {
        case 0:
        case 1:
        case 4:
        case 5:
            return 40;
        default:
            return Columns;
    }
}

void Screen_Model::Set_Cursor(int row, int column) {
    Cursor_Row_ = Clamp(row, 0, Rows - 1);
    Cursor_Column_ = Clamp(column, 0, Columns - 1);
    ++Changes_;
}

// A window's rows are runs of cells: each is copied, or blanked, whole.
void Screen_Model::Copy_Span(int from_row, int to_row, int left, int right) {
    std::memcpy(&Cells_[to_row][left], &Cells_[from_row][left],
                sizeof(Cell) * static_cast<std::size_t>(right - left + 1));
}

// The first row's span is filled cell by cell, the others are copies of it.
void Screen_Model::Blank_Rows(int first, int last, int left, int right, uint8_t attribute) {
    std::fill(&Cells_[first][left], &Cells_[first][right] + 1, Cell{' ', attribute});
    for (int row = first + 1; row <= last; ++row)
        Copy_Span(first, row, left, right);
}

void Screen_Model::Scroll_Up(int lines, uint8_t attribute, int top, int left, int bottom,
                             int right) {
    if (!Fit_Window(lines, top, left, bottom, right))
        return;
    for (int row = top; row + lines <= bottom; ++row)
        Copy_Span(row + lines, row, left, right);
    Blank_Rows(bottom - lines + 1, bottom, left, right, attribute);
    ++Changes_;
}

void Screen_Model::Scroll_Down(int lines, uint8_t attribute, int top, int left, int bottom,
                               int right) {
    if (!Fit_Window(lines, top, left, bottom, right))
        return;
    for (int row = bottom; row - lines >= top; --row)
        Copy_Span(row - lines, row, left, right);
    Blank_Rows(top, top + lines - 1, left, right, attribute);
    ++Changes_;
}

void Screen_Model::New_Line() {
    if (Cursor_Row_ < Rows - 1) {
        ++Cursor_Row_;
    } else {
        // DOS scrolls with the attribute of the cell at the cursor.
        Scroll_Up(1, Cells_[Cursor_Row_][Cursor_Column_].Attribute, 0, 0, Rows - 1, Columns - 1);
    }
}

void Screen_Model::Put_Char(uint8_t byte) {
    switch (byte) {
        case '\r':
            Cursor_Column_ = 0;
            break;
        case '\n':
            New_Line();
            break;
        case '\b':
            if (Cursor_Column_ > 0)
                --Cursor_Column_;
            break;
        case 0x07:
            return;
        default:
            Cells_[Cursor_Row_][Cursor_Column_].Char = byte;
            if (++Cursor_Column_ == Columns) {
                Cursor_Column_ = 0;
                New_Line();
            }
            break;
    }
    ++Changes_;
}

std::string Screen_Model::Row_Bytes(int row) const {
    std::string out(Columns, ' ');
    for (int column = 0; column < Columns; ++column) {
        out[column] = static_cast<char>(Cells_[row][column].Char);
    }
    return out;
}

std::string Screen_Model::Row_Text(int row) const {
    int end = Columns;
    while (end > 0 && (Cells_[row][end - 1].Char == ' ' || Cells_[row][end - 1].Char == 0))
        --end;
    std::string out;
    for (int column = 0; column < end; ++column)
        out += Cp437_To_Utf8(Cells_[row][column].Char);
    return out;
}

std::string Screen_Model::Text() const {
    std::string out;
    for (int row = 0; row < Rows; ++row) {
        out += Row_Text(row);
        out += '\n';
    }
    return out;
}

}  // namespace platform
