#pragma once

#include <ostream>
#include <string_view>

namespace cli {

// True when the first argument names a command of the scripted front end (list, get,
// get-all, help); the menu program is started otherwise.
bool Is_Command(std::string_view first_argument);

// Runs a command; gives the exit status (0 all done, 1 something failed, 2 bad arguments).
// Listings go to standard output, messages to standard error.
int Run_Command(int argc, char** argv);

// The same with the streams given. Progress lines are written to err only when
// err_is_terminal, so that a log or a pipe holds nothing but messages.
int Run_Command(int argc, char** argv, std::ostream& out, std::ostream& err, bool err_is_terminal);

}  // namespace cli
