#pragma once

#include <ostream>
#include <string_view>

#include "platform/dos/host_files.h"
#include "platform/workers/worker_processes.h"

namespace cli {

class Session;
struct Options;

// A command whose body lives in a front end of its own (psconv mount, over FUSE), given to
// Run_Command by the program that has it.
using Command_Runner = int (*)(Session& s, const Options& o);

// True when the first argument is meant as a command of the scripted front end: any word
// that is not an option (Run_Command refuses one that is no command); the menu program is
// started otherwise.
bool Is_Command(std::string_view first_argument);

// Runs a command; gives the exit status (0 all done, 1 something failed, 2 bad arguments).
// Listings go to standard output, messages to standard error. mount: the mount front end,
// or nullptr when the program is built without it.
int Run_Command(int argc, char** argv, Command_Runner mount);

// Where a command's output and messages go, and the host files its conversions write
// through (the real ones when none are given; a test gives its double).
struct Command_Io {
    std::ostream& Out;
    std::ostream& Err;
    // Progress lines are written to Err only when it is a terminal, so that a log or a
    // pipe holds nothing but messages.
    bool Err_Is_Terminal = false;
    platform::Posix_Host_Files* Files = nullptr;
    // The width of that terminal, 0 when not known.
    int Err_Columns = 0;
    // check --map draws in colour only on a terminal.
    bool Out_Is_Terminal = false;
    Command_Runner Mount = nullptr;
    // The worker processes get-all converts images side by side in (the real ones when none
    // are given), and how many it runs without --jobs: 0 for as many as the processors,
    // which the program itself asks for; one for a caller that says nothing.
    platform::Worker_Processes* Workers = nullptr;
    int Default_Jobs = 1;
};

int Run_Command(int argc, char** argv, const Command_Io& io);

}  // namespace cli
