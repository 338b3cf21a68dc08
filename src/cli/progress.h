#pragma once

// The progress of a long command on a terminal: one line of standard error, rewritten in
// place as the work goes on, with the messages written above it. Where standard error is
// no terminal it writes nothing, so that a log holds only the messages.

#include <ostream>
#include <string>
#include <string_view>

namespace cli {

class Progress_Line {
  public:
    // columns: the terminal's width (0 when not known); the line stays shorter, so that
    // it never wraps and can always be rewritten.
    Progress_Line(std::ostream& err, bool on_terminal, int columns);

    // Replaces the line with text.
    void Show(const std::string& text);
    // What writes a message line above it: the line taken away, the message and its line
    // end, the line put back; the message and its line end alone when none is shown.
    std::string Around(std::string_view message) const;
    // Takes the line away (before a message, and for good at the end); Restore brings it
    // back after a message.
    void Hide();
    void Restore();
    void End();

  private:
    void Write(const std::string& text);
    std::ostream& Err_;
    bool On_;
    std::size_t Width_;
    std::string Text_;
    bool Shown_ = false;
};

// text cut to at most width characters (UTF-8 is counted by characters, not bytes).
std::string Cut_To_Width(const std::string& text, std::size_t width);

}  // namespace cli
