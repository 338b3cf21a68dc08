#include "support/cli_run.h"

#include <sstream>

#include "cli/cli.h"

namespace test_support {

Cli_Result Psconv(std::vector<std::string> args, bool terminal, platform::Posix_Host_Files* files) {
    args.insert(args.begin(), "psconv");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    Cli_Result r;
    r.Status =
        cli::Run_Command(static_cast<int>(argv.size()), argv.data(), {out, err, terminal, files});
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

}  // namespace test_support
