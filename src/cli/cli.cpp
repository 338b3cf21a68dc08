// The scripted front end: its commands (command_table.h) over the same converters and the same
// emulated machine as the menu, so that every output byte is the one the menu writes.
#include "cli/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/session.h"
#include "cli/text_out.h"
#include "platform/screen/terminal.h"

namespace cli {

bool Is_Command(std::string_view first_argument) {
    return !first_argument.starts_with('-');
}

namespace {

int Dispatch(int argc, char** argv, const Command_Io& io);

}  // namespace

int Run_Command(int argc, char** argv, Command_Runner mount) {
    int columns = 0, rows = 0;
    platform::Terminal_Size(2, columns, rows);
    Command_Io io{std::cout,        std::cerr, ::isatty(2) == 1, nullptr, columns,
                  ::isatty(1) == 1, mount};
    io.Default_Jobs = 0;
    int status = Run_Command(argc, argv, io);
    // Flushed already; the close can still fail (a file system over the network).
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF) {
        std::cerr << "psconv: cannot write to standard output: " << std::strerror(errno) << '\n';
        status = Exit_Failed;
    }
    return status;
}

int Run_Command(int argc, char** argv, const Command_Io& io) {
    const int status = Dispatch(argc, argv, io);
    // A listing that did not all reach its place is a failure, whatever the command did.
    errno = 0;
    if (!io.Out.flush()) {
        const int error = errno;
        io.Err << "psconv: cannot write to standard output"
               << (error != 0 ? ": " + std::string(std::strerror(error)) : std::string()) << '\n';
        return Exit_Failed;
    }
    return status;
}

namespace {

int Dispatch(int argc, char** argv, const Command_Io& io) {
    if (argc < 2) {
        io.Err << Overview_Help();
        return Exit_Usage;
    }
    std::string_view first = argv[1];
    auto which = Parse_Command(first);
    if (which == Command::Help) {
        if (argc == 2) {
            io.Out << Overview_Help();
            return Exit_Done;
        }
        auto c = Parse_Command(argv[2]);
        if (!c || argc > 3) {
            io.Err << "psconv: help: unknown command " << Shown_Path(argv[2]) << '\n'
                   << Overview_Help();
            return Exit_Usage;
        }
        io.Out << Help_Of(*c);
        return Exit_Done;
    }
    if (!which) {
        io.Err << Message_Lines("psconv: " + Shown_Path(first) +
                                    " is not a command; the commands are " + Command_Names_Text() +
                                    " (the menu program takes its images as options: psconv -a "
                                    "IMAGE)",
                                io.Err_Is_Terminal, io.Err_Columns);
        return Exit_Usage;
    }
    try {
        // The copy of the arguments goes once they are parsed: a command over thousands of
        // images holds one list of them.
        Options o = Parse_Arguments(*which, std::vector<std::string>(argv + 2, argv + argc));
        if (o.Help) {
            io.Out << Help_Of(*which);
            return Exit_Done;
        }
        Session s(io);
        s.Set_Dates = !o.No_Dates;
        s.Volume.Lf_Line_Ends = o.Lf_Line_Ends;
        int status = Exit_Usage;
        switch (*which) {
            case Command::List:
                status = Run_List(s, o);
                break;
            case Command::Get:
                status = Run_Get(s, o);
                break;
            case Command::Get_All:
                status = Run_Get_All(s, o);
                break;
            case Command::Check:
                status = Run_Check(s, o);
                break;
            case Command::Image:
                status = Run_Image(s, o);
                break;
            case Command::Help:
                break;
            case Command::Mount:
                if (io.Mount) {
                    status = io.Mount(s, o);
                } else {
                    s.Say("", "",
                          "mount: this psconv was built without the mount command "
                          "(it needs libfuse3)");
                    status = Exit_Usage;
                }
                break;
        }
        // An image whose block order must be given is a want of arguments.
        return s.Counts.Images_Ambiguous > 0 ? Exit_Usage : status;
    } catch (const Usage_Error& e) {
        io.Err << Message_Lines("psconv: " + std::string(Command_Name(*which)) + ": " + e.Message,
                                io.Err_Is_Terminal, io.Err_Columns)
               << "Try 'psconv " << Command_Name(*which) << " --help'.\n";
        return Exit_Usage;
    }
    return Exit_Usage;
}

}  // namespace

}  // namespace cli
