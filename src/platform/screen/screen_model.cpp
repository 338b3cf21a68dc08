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

Screen_Model::Screen_Model() {
    std::memset(Chars_, ' ', sizeof Chars_);
    std::memset(Attributes_, Normal_Attribute, sizeof Attributes_);
}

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

// Rows of the whole width lie one after another: they move, or are blanked, in one go. A
// narrower window goes row by row, each row's span in one, in the order that reads a row
// before it is written over.
void Screen_Model::Move_Rows(int from_row, int to_row, int count, int left, int right) {
    if (count <= 0)
        return;
    if (left == 0 && right == Columns - 1) {
        const auto bytes = static_cast<std::size_t>(count) * Columns;
        std::memmove(Chars_[to_row], Chars_[from_row], bytes);
        std::memmove(Attributes_[to_row], Attributes_[from_row], bytes);
        return;
    }
    const auto width = static_cast<std::size_t>(right - left + 1);
    for (int k = 0; k < count; ++k) {
        const int row = from_row < to_row ? count - 1 - k : k;
        std::memcpy(&Chars_[to_row + row][left], &Chars_[from_row + row][left], width);
        std::memcpy(&Attributes_[to_row + row][left], &Attributes_[from_row + row][left], width);
    }
}

void Screen_Model::Blank_Rows(int first, int last, int left, int right, uint8_t attribute) {
    if (left == 0 && right == Columns - 1) {
        const auto bytes = static_cast<std::size_t>(last - first + 1) * Columns;
        std::memset(Chars_[first], ' ', bytes);
        std::memset(Attributes_[first], attribute, bytes);
        return;
    }
    const auto width = static_cast<std::size_t>(right - left + 1);
    for (int row = first; row <= last; ++row) {
        std::memset(&Chars_[row][left], ' ', width);
        std::memset(&Attributes_[row][left], attribute, width);
    }
}

void Screen_Model::Scroll_Up(int lines, uint8_t attribute, int top, int left, int bottom,
                             int right) {
    if (!Fit_Window(lines, top, left, bottom, right))
        return;
    Move_Rows(top + lines, top, bottom - top + 1 - lines, left, right);
    Blank_Rows(bottom - lines + 1, bottom, left, right, attribute);
    ++Changes_;
}

void Screen_Model::Scroll_Down(int lines, uint8_t attribute, int top, int left, int bottom,
                               int right) {
    if (!Fit_Window(lines, top, left, bottom, right))
        return;
    Move_Rows(top, top + lines, bottom - top + 1 - lines, left, right);
    Blank_Rows(top, top + lines - 1, left, right, attribute);
    ++Changes_;
}

void Screen_Model::New_Line() {
    if (Cursor_Row_ < Rows - 1) {
        ++Cursor_Row_;
    } else {
        // DOS scrolls with the attribute of the cell at the cursor.
        Scroll_Up(1, Attributes_[Cursor_Row_][Cursor_Column_], 0, 0, Rows - 1, Columns - 1);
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
            Chars_[Cursor_Row_][Cursor_Column_] = byte;
            if (++Cursor_Column_ == Columns) {
                Cursor_Column_ = 0;
                New_Line();
            }
            break;
    }
    ++Changes_;
}

void Screen_Model::Put_Text(const uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        // The first of the bytes that Put_Char does not store.
        std::size_t plain = count;
        for (const uint8_t control : {'\r', '\n', '\b', '\a'}) {
            if (const void* at = std::memchr(bytes, control, plain))
                plain = static_cast<std::size_t>(static_cast<const uint8_t*>(at) - bytes);
        }
        Put_Plain(bytes, plain);
        if (plain == count)
            return;
        Put_Char(bytes[plain]);
        bytes += plain + 1;
        count -= plain + 1;
    }
}

// Stores bytes that are no control from the cursor on, each row's part in one copy.
void Screen_Model::Put_Plain(const uint8_t* bytes, std::size_t count) {
    Changes_ += count;
    while (count > 0) {
        const std::size_t part =
            std::min(count, static_cast<std::size_t>(Columns - Cursor_Column_));
        std::memcpy(&Chars_[Cursor_Row_][Cursor_Column_], bytes, part);
        bytes += part;
        count -= part;
        Cursor_Column_ += static_cast<int>(part);
        if (Cursor_Column_ == Columns) {
            Cursor_Column_ = 0;
            New_Line();
        }
    }
}

std::string Screen_Model::Row_Text(int row) const {
    int end = Columns;
    while (end > 0 && (Chars_[row][end - 1] == ' ' || Chars_[row][end - 1] == 0))
        --end;
    std::string out;
    for (int column = 0; column < end; ++column)
        out += Cp437_To_Utf8(Chars_[row][column]);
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
