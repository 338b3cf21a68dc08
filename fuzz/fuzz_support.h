#pragma once

// What the program's fuzz targets share: a whole run over the test doubles, its disk built
// from the head of an input (compact_volume.h), the rest of which drives the run, its host
// files a sandbox's (sandbox.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "compact_volume.h"
#include "fail.h"
#include "platform/doubles/memory_disk.h"
#include "platform/doubles/scripted_input.h"
#include "sandbox.h"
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

// The process's one disk: a new one for each input would cost a fresh mapping of its
// 327680 bytes, page by page; Load_Volume blanks it instead.
platform::Memory_Disk& Process_Disk();

// The doubles a run is assembled from, made before the run itself.
struct Run_Doubles {
    platform::Memory_Disk& Disk = Process_Disk();
    platform::Scripted_Input Input;
};

// One run: the disk in drive A, scripted lines (or lines from input), the host files of a
// sandbox.
struct Run : Run_Doubles, volume::Emulated_Run {
    explicit Run(platform::Host_Files& files, platform::Line_Source* input = nullptr);
};

// Converts the entry to a host file named after it, as TEXT or as a data file, and checks
// what is left: that file alone, no temporary; nothing after the fatal stop (whose status
// is 1); whole 512-byte blocks, the header at least, of a data file. The file is then
// removed.
void Convert_Entry(Memory_Sandbox& sandbox, volume::Volume& v, uint16_t index, bool is_data);
// The entry as TEXT, then as a data file.
void Convert_Both_Ways(Memory_Sandbox& sandbox, volume::Volume& v, uint16_t index);

// A conversion's work follows the blocks its entry claims, and a directory of noise holds
// 77 entries of thousands of blocks: an input converts so many entries, of so many claimed
// blocks in all (a floppy's worth), that it costs about what a sound volume does; its first
// entry is converted whatever it claims.
class Conversion_Budget {
  public:
    static constexpr int Most_Entries = 16;
    static constexpr int Most_Blocks = 640;
    // Whether the entry is to be converted; if so, what it claims is taken.
    bool Take(const volume::Volume& v, uint16_t index);

  private:
    int Entries_Left_ = Most_Entries;
    int Blocks_Left_ = Most_Blocks;
    bool First_ = true;
};

}  // namespace fuzz
