#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen/screen_model.h"

namespace platform {

// Thrown by a line read when standard input has ended; the program then ends as its menu
// item 5 does. Caught by the menu program's main loop, never deeper.
struct End_Of_Input {};

// Where typed lines come from: the terminal or a pipe, or a script in the tests.
class Line_Source {
  public:
    virtual ~Line_Source() = default;
    // The next line without its line end; false when input has ended.
    virtual bool Read_Line(std::string& line) = 0;
};

// Mirrors the screen model to wherever the user looks. Flush is called before the program
// waits for a line, and at its end.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void Flush(const Screen_Model& screen) = 0;
    // The line just read was shown by the terminal's own echo (cooked mode), so the cells
    // that the model now records for it are already on the terminal.
    virtual void Echoed_By_Terminal(const Screen_Model&) {}
};

// The DOS console: standard output written at the cursor into the screen model, standard
// input read a line at a time. After each line the model records the echoed answer and
// the move to the next row, as the console's own echo would.
class Console {
  public:
    Console(Screen_Model& screen, Line_Source& input, Renderer* renderer = nullptr,
            bool terminal_echoes = false)
        : Screen_(screen), Input_(input), Renderer_(renderer), Terminal_Echoes_(terminal_echoes) {}

    void Write(const uint8_t* bytes, std::size_t count);
    void Write(std::string_view text);
    // A line end as standard output writes it: CR LF.
    void Write_Line_End();

    // Reads one line (throws End_Of_Input when input has ended). The echo recorded in the
    // model is at most Max_Echo characters, as the console's line buffer holds.
    std::string Read_Line();
    static constexpr std::size_t Max_Echo = 127;

    void Flush();

  private:
    Screen_Model& Screen_;
    Line_Source& Input_;
    Renderer* Renderer_;
    bool Terminal_Echoes_;
};

}  // namespace platform
