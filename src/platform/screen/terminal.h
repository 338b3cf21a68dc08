#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/screen/console.h"
#include "platform/screen/screen_model.h"

namespace platform {

// Lines from a file descriptor (standard input): a terminal in cooked mode with its own
// echo and line editing, or a pipe or file of answers, one answer a line. The host types
// UTF-8 and DOS reads code page 437, so each line is given as its code page characters
// ('?' for one the code page lacks); bytes that are no UTF-8 pass as they are.
class Fd_Line_Source : public Line_Source {
  public:
    explicit Fd_Line_Source(int fd) : Fd_(fd) {}
    ~Fd_Line_Source() override;
    Fd_Line_Source(const Fd_Line_Source&) = delete;
    Fd_Line_Source& operator=(const Fd_Line_Source&) = delete;
    bool Read_Line(std::string& line) override;

    // From now on a change of the terminal's size (SIGWINCH) runs on_resize while a line is
    // awaited, at once; the rest of the time the signal is held back until the next wait,
    // so that it never breaks into the program's own output.
    void On_Resize(std::function<void()> on_resize);

  private:
    // Waits until fd can be read, running On_Resize_ for each resize meanwhile.
    void Wait_For_Input();

    int Fd_;
    std::string Pending_;
    bool Ended_ = false;
    std::function<void()> On_Resize_;
    int Resize_Fd_ = -1;  // a signalfd of SIGWINCH, which is held back (blocked) otherwise
};

// Mirrors the model to a UTF-8 terminal with ANSI sequences: the first flush clears the
// terminal, later ones rewrite only the cells that differ from what the terminal shows,
// then the terminal cursor is put at the model's. The program only ever blanks with
// attributes 7 and 0, which both look like the terminal's own blank, so attributes are not
// drawn. The 25 x 80 screen takes the terminal's upper left corner; it needs at least that.
class Terminal_Renderer : public Renderer {
  public:
    explicit Terminal_Renderer(std::FILE* out) : Out_(out) {}
    void Flush(const Screen_Model& screen) override;
    // The terminal is now columns x rows, and what it shows is lost (terminals move or
    // wrap their lines on a resize): the whole screen is drawn again from the model. While
    // the terminal is smaller than the screen, one line asks for a larger window instead.
    void Resize(const Screen_Model& screen, int columns, int rows);
    // The terminal has echoed the answer and moved down a row. Where its echo and the model
    // may disagree (a scroll at the foot of the screen, which a taller terminal does not do;
    // a wrapped answer; bytes that are not printable ASCII), the cells become unknown and
    // the next flush draws them.
    void Echoed_By_Terminal(const Screen_Model& screen) override;

  private:
    static constexpr uint16_t Unknown = 0xFFFF;
    void Move_To(int row, int column);
    void Forget_All();
    void Ask_For_A_Larger_Window();

    std::FILE* Out_;
    bool Drawn_ = false;
    // The terminal is smaller than the screen (a size of 0 is taken as unknown, not small).
    bool Too_Small_ = false;
    int Columns_ = 0;
    int Rows_ = 0;
    // What the terminal shows: a code page 437 byte, or Unknown.
    uint16_t Shown_[Screen_Model::Rows][Screen_Model::Columns] = {};
    // Where the terminal cursor is, -1 when not known.
    int Term_Row_ = -1;
    int Term_Column_ = -1;
};

// For standard output that is not a terminal (a pipe, a log): each time the program waits
// for a line, and at its end, the screen is written out when it has changed since the last
// time. A frame is the 25 rows as UTF-8 text (code page 437 shown as Unicode, trailing
// blanks removed), each ended by a line feed, then the line Separator and a line feed.
class Frame_Renderer : public Renderer {
  public:
    static constexpr std::string_view Separator =
        "--------------------------------------------------------------------------------";
    explicit Frame_Renderer(std::FILE* out) : Out_(out) {}
    void Flush(const Screen_Model& screen) override;

  private:
    std::FILE* Out_;
    uint64_t Last_Changes_ = ~uint64_t{0};
    bool Written_ = false;
    // The characters of the last frame: a move of the cursor alone makes no new frame.
    uint8_t Last_[Screen_Model::Rows][Screen_Model::Columns] = {};
};

// Columns and rows of the terminal on fd, or false when fd is not a terminal.
bool Terminal_Size(int fd, int& columns, int& rows);

}  // namespace platform
