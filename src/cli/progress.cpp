#include "cli/progress.h"

namespace cli {

std::string Cut_To_Width(const std::string& text, std::size_t width) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that starts a character, not one that continues it.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > width)
            return text.substr(0, i);
    }
    return text;
}

Progress_Line::Progress_Line(std::ostream& err, bool on_terminal, int columns)
    : Err_(err),
      On_(on_terminal),
      Width_(columns > 1 ? static_cast<std::size_t>(columns) - 1 : 79) {}

namespace {

// Back to the start of the line, the text, and the rest of the line blanked.
std::string Line_Of(const std::string& text, std::size_t width) {
    return '\r' + Cut_To_Width(text, width) + "\x1b[K";
}

}  // namespace

void Progress_Line::Write(const std::string& text) {
    Err_ << Line_Of(text, Width_);
    Err_.flush();
}

std::string Progress_Line::Around(std::string_view message) const {
    std::string text;
    if (Shown_)
        text = Line_Of("", Width_);
    text.append(message).append(1, '\n');
    if (Shown_)
        text += Line_Of(Text_, Width_);
    return text;
}

void Progress_Line::Show(const std::string& text) {
    if (!On_)
        return;
    Text_ = text;
    Shown_ = true;
    Write(Text_);
}

void Progress_Line::Hide() {
    if (Shown_)
        Write("");
}

void Progress_Line::Restore() {
    if (Shown_)
        Write(Text_);
}

void Progress_Line::End() {
    Hide();
    Shown_ = false;
}

}  // namespace cli
