// psconv: the menu program, or a command of the scripted front end.
#include "cli/cli.h"
#include "dialogue/dialogue.h"
#include "platform/host_signals.h"
#ifdef PSCONV_WITH_MOUNT
#include "mount/mount.h"
#endif

namespace {

// The mount front end, when psconv is built with libfuse3.
#ifdef PSCONV_WITH_MOUNT
constexpr cli::Command_Runner Mount_Front_End = mount::Run_Mount;
#else
constexpr cli::Command_Runner Mount_Front_End = nullptr;
#endif

}  // namespace

int main(int argc, char** argv) {
    // Ctrl-C, a kill or a hang-up leaves no part of a file under its name.
    platform::End_Cleanly_On_Signals();
    if (argc > 1 && cli::Is_Command(argv[1]))
        return cli::Run_Command(argc, argv, Mount_Front_End);
    return dialogue::Menu_Program_Main(argc, argv);
}
