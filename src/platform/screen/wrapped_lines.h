#pragma once

// Text laid out in lines of a terminal's width: the help and the messages of the commands.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// text filled into lines of at most width characters (UTF-8 counted by characters), broken
// at blanks: the first line begins as the text does, each further one with indent blanks.
// Blanks within a line are kept as they are; a word longer than a line is cut. The lines
// are joined by newlines, with none after the last.
std::string Wrapped(std::string_view text, std::size_t width, std::size_t indent);

}  // namespace platform
