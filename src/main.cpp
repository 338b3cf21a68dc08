// psconv: the menu program, or a command of the scripted front end.
#include "cli/cli.h"
#include "dialogue/dialogue.h"

int main(int argc, char** argv) {
    if (argc > 1 && cli::Is_Command(argv[1])) return cli::Run_Command(argc, argv);
    return dialogue::Menu_Program_Main(argc, argv);
}
