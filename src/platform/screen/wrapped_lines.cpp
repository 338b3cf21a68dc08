#include "platform/screen/wrapped_lines.h"

namespace platform {

namespace {

bool Starts_Character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent) {
    // A line of the indent alone would never end.
    if (width <= indent)
        width = indent + 1;
    std::string out;
    std::size_t start = 0;
    std::size_t margin = 0;  // the blanks this line begins with
    while (true) {
        std::size_t columns = margin;
        std::size_t i = start, end = std::string_view::npos, cut = std::string_view::npos;
        for (; i < text.size(); ++i) {
            if (!Starts_Character(text[i]))
                continue;
            if (text[i] == ' ' && i > start && text[i - 1] != ' ')
                end = i;
            if (++columns > width) {
                cut = i;
                break;
            }
        }
        if (cut == std::string_view::npos) {
            out.append(margin, ' ').append(text.substr(start));
            return out;
        }
        // A word as long as the line is cut where the line is full.
        const std::size_t stop = end != std::string_view::npos ? end : cut;
        out.append(margin, ' ').append(text.substr(start, stop - start)).append("\n");
        start = stop;
        while (start < text.size() && text[start] == ' ')
            ++start;
        if (start == text.size()) {
            out.pop_back();
            return out;
        }
        margin = indent;
    }
}

}  // namespace platform
