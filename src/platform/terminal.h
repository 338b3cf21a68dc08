#pragma once

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/screen_model.h"

namespace platform {

// Lines from a file descriptor (standard input): a terminal in cooked mode with its own
// echo and line editing, or a pipe or file of answers, one answer a line.
class Fd_Line_Source : public Line_Source {
  public:
    explicit Fd_Line_Source(int fd) : Fd_(fd) {}
    bool Read_Line(std::string& line) override;

  private:
    int Fd_;
    std::string Pending_;
    bool Ended_ = false;
};

// Mirrors the model to a UTF-8 terminal with ANSI sequences: only the cells that changed
// since the last flush are rewritten, then the terminal cursor is put at the model's.
class Terminal_Renderer : public Renderer {
  public:
    explicit Terminal_Renderer(std::FILE* out) : Out_(out) {}
    void Flush(const Screen_Model& screen) override;
    void Echoed_By_Terminal(const Screen_Model& screen) override;

  private:
    std::FILE* Out_;
    bool Drawn_ = false;
    Screen_Model Shown_;  // what the terminal shows now
};

// For standard output that is not a terminal (a pipe, a log): each time the program waits
// for a line, and at its end, the screen is written out as 25 lines of text when it has
// changed since the last time, followed by a separator line.
class Frame_Renderer : public Renderer {
  public:
    explicit Frame_Renderer(std::FILE* out) : Out_(out) {}
    void Flush(const Screen_Model& screen) override;

  private:
    std::FILE* Out_;
    uint64_t Last_Changes_ = ~uint64_t{0};
};

// Columns and rows of the terminal on fd, or false when fd is not a terminal.
bool Terminal_Size(int fd, int& columns, int& rows);

}  // namespace platform
