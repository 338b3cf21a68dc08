#pragma once

// The windows of the screen that the dialogues blank, each named once.

#include <cstdint>

#include "units/screen.h"

namespace dialogue {

// Rows and columns, both ends included.
struct Screen_Window {
    uint8_t Top, Left, Bottom, Right;
};

// The inside of the title box below its title lines: the menu, the drive question, the
// batch's lines.
inline constexpr Screen_Window Menu_Window{10, 13, 17, 63};
// The single-file dialogue's rows under the listing: its questions from row 22 ...
inline constexpr Screen_Window Dialogue_Rows{22, 0, 24, 79};
// ... its second question and the next one below it ...
inline constexpr Screen_Window Lower_Dialogue_Rows{23, 0, 24, 79};
// ... and the row of its first question, where the overwrite warning goes.
inline constexpr Screen_Window First_Dialogue_Row{22, 0, 22, 79};

// Blanks the window, scrolled up by as many lines as it has rows.
inline void Blank(units::SCREEN& screen, const Screen_Window& w) {
    constexpr uint8_t Normal_Attribute = 7;
    screen.Scroll_Window(static_cast<uint8_t>(w.Bottom - w.Top + 1), Normal_Attribute, w.Top,
                         w.Left, w.Bottom, w.Right, false);
}

}  // namespace dialogue
