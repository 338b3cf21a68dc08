#pragma once

#include <string>

#include "cli/arguments.h"

namespace cli {

// What "psconv help" and a command's --help print, made from the table of commands and the
// table of block orders, wrapped to the help's width.
std::string Overview_Help();
std::string Help_Of(Command c);

}  // namespace cli
