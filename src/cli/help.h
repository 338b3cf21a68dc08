#pragma once

#include <string_view>

#include "cli/arguments.h"

namespace cli {

// What "psconv help" and a command's --help print.
extern const std::string_view Overview_Help;
std::string_view Help_Of(Command c);

}  // namespace cli
