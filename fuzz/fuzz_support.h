#pragma once

// What every fuzz target shares: a whole run over the test doubles, assembled from an
// input (the first 327680 bytes are the disk, the rest drives the run), inside a fresh
// directory that the target checks and removes after each input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fail.h"
#include "platform/doubles/faulty_host_files.h"
#include "platform/doubles/memory_disk.h"
#include "platform/doubles/scripted_input.h"
#include "volume/emulated_run.h"

namespace fuzz {

inline constexpr std::size_t Image_Bytes = 327680;

// The disk part of an input, padded with zeros, and what follows it.
struct Split_Input {
    std::vector<uint8_t> Image;
    std::string_view Tail;
};
Split_Input Split(const uint8_t* data, std::size_t size);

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
    // The regular files the run left in its directory, by name.
    std::vector<std::string> Files() const;
    std::vector<uint8_t> Read(const std::string& name) const;
    // Where the run's host files note each path they change.
    std::vector<std::string>& Changes() { return Changes_; }

  private:
    std::string Run_;
    std::vector<std::string> Changes_;
};

// The doubles a run is assembled from, made before the run itself.
struct Run_Doubles {
    explicit Run_Doubles(const std::vector<uint8_t>& image) : Disk(image) {}
    platform::Memory_Disk Disk;
    platform::Scripted_Input Input;
    platform::Faulty_Host_Files Files;
};

// One run: the disk in drive A, scripted lines, the host files with faults on demand,
// which note what they change for the sandbox to check.
struct Run : Run_Doubles, volume::Emulated_Run {
    Run(const std::vector<uint8_t>& image, Sandbox& sandbox);
};

}  // namespace fuzz
