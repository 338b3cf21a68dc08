#pragma once

#include <string_view>

namespace cli {

// True when the first argument names a command of the scripted front end (list, get,
// get-all); the menu program is started otherwise.
bool Is_Command(std::string_view first_argument);

// Runs a command; gives the exit status (0 all done, 1 something failed, 2 bad arguments).
int Run_Command(int argc, char** argv);

}  // namespace cli
