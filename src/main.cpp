// psconv: the menu program, or a command of the scripted front end.
#include "cli/cli.h"
#include "dialogue/dialogue.h"
#include "platform/host_signals.h"

int main(int argc, char** argv) {
    // Ctrl-C, a kill or a hang-up leaves no part of a file under its name.
    platform::End_Cleanly_On_Signals();
    if (argc > 1 && cli::Is_Command(argv[1]))
        return cli::Run_Command(argc, argv);
    return dialogue::Menu_Program_Main(argc, argv);
}
