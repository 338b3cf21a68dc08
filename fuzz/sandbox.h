#pragma once

// Where a fuzz target's run writes: a fresh directory of the host's file system, or the same
// in memory, checked after each input for anything written outside it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/doubles/faulty_host_files.h"
#include "platform/doubles/memory_host_files.h"

namespace fuzz {

// The parent directory is made once per process and holds nothing but the run directory
// of the input being run. Anything else in it, or any path outside the run directory that
// the run's host files were asked to change (a file made, renamed, removed or changed, a
// directory made: where DOS drive C: leads, say), was written outside the directory the
// run was given: the target reports it and aborts, so the fuzzer keeps the input. Only
// what the run itself asked for is looked at, so that other processes of the machine
// cannot make a target abort.
class Sandbox {
  public:
    Sandbox();   // makes parent/run and makes it current
    ~Sandbox();  // checks the parent and the paths changed, then removes the run directory
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& Run_Directory() const { return Run_; }
    // Where the run's host files note each path they change.
    std::vector<std::string>& Changes() { return Changes_; }
    // The host's files with faults on demand, noting each change.
    platform::Faulty_Host_Files& Files() { return Files_; }

  private:
    std::string Run_;
    std::vector<std::string> Changes_;
    platform::Faulty_Host_Files Files_;
};

// The same in memory, for the targets that must be quick: the run's directory, current, is
// all the host holds besides the directories above it. After the input nothing lies
// elsewhere, and every path the run asked to change lies in it.
class Memory_Sandbox {
  public:
    Memory_Sandbox();
    ~Memory_Sandbox();  // checks what lies where, and the paths changed
    Memory_Sandbox(const Memory_Sandbox&) = delete;
    Memory_Sandbox& operator=(const Memory_Sandbox&) = delete;

    platform::Memory_Host_Files& Files() { return Files_; }
    // The plain files in the run's directory, by name.
    std::vector<std::string> File_Names();
    // The size of the plain file of that name in the run's directory; none when there is
    // no such file.
    std::optional<std::uintmax_t> File_Size(const std::string& name);
    void Remove(const std::string& name);

  private:
    std::vector<std::string> Changes_;
    platform::Memory_Host_Files Files_;
};

}  // namespace fuzz
