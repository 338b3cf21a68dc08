#pragma once

// Running a scripted command in-process, as the command tests do.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/dos/host_files.h"

namespace cli_test {

struct Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// psconv ARGS..., standard output and error caught. err_is_terminal and out_is_terminal
// say what the command is to take its standard error and output for; files are the host
// files its conversions write through (the real ones when none are given).
inline Result Psconv(std::vector<std::string> args, bool err_is_terminal = false,
                     platform::Posix_Host_Files* files = nullptr, bool out_is_terminal = false) {
    args.insert(args.begin(), "psconv");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    Result r;
    r.Status = cli::Run_Command(static_cast<int>(argv.size()), argv.data(),
                                {out, err, err_is_terminal, files, 0, out_is_terminal});
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

// The names in a directory, sorted.
inline std::vector<std::string> Names_In(const std::string& directory) {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(directory))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace cli_test
