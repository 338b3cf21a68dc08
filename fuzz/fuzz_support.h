#pragma once

// What every fuzz target shares: a whole run over the test doubles, its disk built from the
// head of an input (compact_volume.h), the rest of which drives the run, inside a fresh
// directory that the target checks and removes after each input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compact_volume.h"
#include "fail.h"
#include "platform/doubles/faulty_host_files.h"
#include "platform/doubles/memory_disk.h"
#include "platform/doubles/scripted_input.h"
#include "volume/emulated_run.h"

namespace fuzz {

// The volume at the head of an input, written on disk (blank first), its sectors that fail
// (not yet made to fail), and what follows the head.
struct Volume_Input {
    Block_Faults Faults;
    std::string_view Tail;
};
Volume_Input Load_Volume(const uint8_t* data, std::size_t size, platform::Memory_Disk& disk);
// Makes the sectors of the faults fail on disk.
void Fail_Sectors(const Block_Faults& faults, platform::Memory_Disk& disk);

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
    // The size of the regular file of that name in the run's directory; none when there is
    // no such file.
    std::optional<std::uintmax_t> File_Size(const std::string& name) const;
    void Remove(const std::string& name) const;
    // Where the run's host files note each path they change.
    std::vector<std::string>& Changes() { return Changes_; }

  private:
    std::string Run_;
    std::vector<std::string> Changes_;
};

// The process's one disk: a new one for each input would cost a fresh mapping of its
// 327680 bytes, page by page; Load_Volume blanks it instead.
platform::Memory_Disk& Process_Disk();

// The doubles a run is assembled from, made before the run itself.
struct Run_Doubles {
    platform::Memory_Disk& Disk = Process_Disk();
    platform::Scripted_Input Input;
    platform::Faulty_Host_Files Files;
};

// One run: the disk in drive A, scripted lines (or lines from input), the host files with
// faults on demand, which note what they change for the sandbox to check.
struct Run : Run_Doubles, volume::Emulated_Run {
    explicit Run(Sandbox& sandbox, platform::Line_Source* input = nullptr);
};

// Converts the entry to a host file named after it, as TEXT or as a data file, and checks
// what is left: nothing after the fatal stop (whose status is 1), whole 512-byte blocks, the
// header at least, of a data file. The file is then removed.
void Convert_Entry(Sandbox& sandbox, volume::Volume& v, uint16_t index, bool is_data);

}  // namespace fuzz
