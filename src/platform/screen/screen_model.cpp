#include "platform/screen/screen_model.h"

#include <algorithm>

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

// Code page 437 from 80h to FFh.
constexpr char16_t High_Half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The glyphs the PC shows for the control bytes 01h to 1Fh, and 7Fh.
constexpr char16_t Low_Glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

void Append_Utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

char32_t Cp437_Code(uint8_t byte) {
    if (byte < 0x20)
        return Low_Glyphs[byte];
    if (byte == 0x7F)
        return 0x2302;
    if (byte < 0x80)
        return byte;
    return High_Half[byte - 0x80];
}

}  // namespace

std::string Cp437_To_Utf8(uint8_t byte) {
    std::string out;
    Append_Utf8(out, Cp437_Code(byte));
    return out;
}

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

void Screen_Model::Scroll_Up(int lines, uint8_t attribute, int top, int left, int bottom,
                             int right) {
    if (!Fit_Window(lines, top, left, bottom, right))
        return;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const int from = row + lines;
            Cells_[row][column] = from <= bottom ? Cells_[from][column] : Cell{' ', attribute};
        }
    }
    ++Changes_;
}

void Screen_Model::Scroll_Down(int lines, uint8_t attribute, int top, int left, int bottom,
                               int right) {
    if (!Fit_Window(lines, top, left, bottom, right))
        return;
    for (int row = bottom; row >= top; --row) {
        for (int column = left; column <= right; ++column) {
            const int from = row - lines;
            Cells_[row][column] = from >= top ? Cells_[from][column] : Cell{' ', attribute};
        }
    }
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
        Append_Utf8(out, Cp437_Code(Cells_[row][column].Char));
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
