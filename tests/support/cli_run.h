#pragma once

#include <string>
#include <vector>

#include "platform/dos/host_files.h"

namespace test_support {

// What one scripted command wrote and gave.
struct Cli_Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs "psconv ARGS..." in-process; terminal: whether standard error is taken for one;
// files: the host files to use (the real ones when null).
Cli_Result Psconv(std::vector<std::string> args, bool terminal = false,
                  platform::Posix_Host_Files* files = nullptr);

}  // namespace test_support
