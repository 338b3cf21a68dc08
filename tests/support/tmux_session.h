#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace test_support {

// The real program in a real terminal: a detached tmux session of 80 x 25 (or another
// size) on a private server socket, UTF-8, that stays after the program ends so that the
// last screen and the exit status can still be read.
class Tmux_Session {
  public:
    // command runs through /bin/sh in directory; the shell waits after it ends.
    Tmux_Session(const std::string& command, const std::string& directory, int columns = 80,
                 int rows = 25);
    ~Tmux_Session();
    Tmux_Session(const Tmux_Session&) = delete;
    Tmux_Session& operator=(const Tmux_Session&) = delete;

    // Types text literally, then the return key.
    void Type_Line(const std::string& text);
    // Sends a key by tmux name (C-d, Enter).
    void Key(const std::string& name);
    // Makes the window columns x rows, as a user dragging its corner does.
    void Resize(int columns, int rows);

    // The screen as lines, trailing blanks removed (as tmux capture-pane -p gives it).
    std::vector<std::string> Screen() const;
    std::string Screen_Text() const;  // the lines joined with '\n'
    int Cursor_Row() const;
    int Cursor_Column() const;

    // Waits until the screen contains text (or the timeout passes); true when it did.
    // Trailing blanks of text are not looked for.
    bool Wait_For(std::string text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits until the screen has not changed for a while: the program waits for input.
    void Wait_Quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits for the program to end; its exit status, or -1 on timeout.
    int Wait_Exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    std::string Tmux(const std::string& arguments) const;
    std::string Socket_;
    std::string Status_File_;
};

// Reads an expected screen kept as a text file beside the tests (tests/e2e/screens/NAME),
// and compares it with a screen: a mismatch is described row by row.
std::string Expected_Screen(const std::string& name);
std::string Screen_Difference(const std::string& expected, const std::string& actual);

}  // namespace test_support
