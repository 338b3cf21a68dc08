#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/doubles/faulty_host_files.h"
#include "platform/doubles/memory_disk.h"
#include "platform/doubles/scripted_input.h"
#include "volume/emulated_run.h"
#include "volume_builder.h"

namespace test_support {

// A fresh temporary directory, removed with everything in it at the end.
class Temp_Dir {
  public:
    Temp_Dir();
    ~Temp_Dir();
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    const std::string& Path() const { return Path_; }
    std::string File(const std::string& name) const { return Path_ + "/" + name; }

  private:
    std::string Path_;
};

// Makes a directory the process's current one for a scope: the DOS services use it.
class Current_Directory_Guard {
  public:
    explicit Current_Directory_Guard(const std::string& directory);
    ~Current_Directory_Guard();

  private:
    std::string Previous_;
};

// STEM followed by the digits of N: Numbered_Name("F", 12) is "F12". (Built by appending:
// GCC 12 at -O3 warns falsely, -Wrestrict, where "F" + std::to_string(n) inserts in front.)
std::string Numbered_Name(std::string stem, int n);

std::vector<uint8_t> Read_Host_File(const std::string& path);
void Write_Host_File(const std::string& path, const std::vector<uint8_t>& bytes);
bool Host_File_Exists(const std::string& path);
// The names in directory of files that DOS created and no close has finished (their
// temporary names).
std::vector<std::string> Unfinished_Files(const std::string& directory);
// What has been written so far to the unfinished file that is to be name in directory;
// empty when there is none.
std::vector<uint8_t> Unfinished_Output(const std::string& directory, const std::string& name);

// One of the real p-System volumes kept beside the project (realdisks/FILE, gzip'd),
// decompressed into memory, in the order the folder's README gives. Empty when missing.
std::vector<uint8_t> Real_Volume(const std::string& file);
// Empty when the real volume FILE is there; otherwise a reason to skip that names the
// missing folder or file (a clone without the shared folder beside it).
std::string Missing_Real_Volume(const std::string& file);
// The same for the flux and bitstream samples (flux/FILE, gzip'd), none of them a p-System
// disk: bitstreams of real Apple II disks for the decoders.
std::vector<uint8_t> Flux_Sample(const std::string& file);
std::string Missing_Flux_Sample(const std::string& file);

// What a test run is assembled from, made before the run itself: a temporary directory
// that is current while the run lives, a disk in memory, typed lines from a script, and
// the host file system with faults on demand.
struct Test_Doubles {
    Test_Doubles() : Cwd(Dir.Path()) {}
    Temp_Dir Dir;
    Current_Directory_Guard Cwd;
    platform::Memory_Disk Disk;
    platform::Scripted_Input Input;
    platform::Faulty_Host_Files Files;
};

// One whole run of the program over the test doubles, the disk in drive A.
struct Test_Run : Test_Doubles, volume::Emulated_Run {
    Test_Run();
    explicit Test_Run(const builder::Volume_Builder& volume);

    void Load(const builder::Volume_Builder& volume);
    // A file in the run's directory.
    std::vector<uint8_t> Output(const std::string& name) const {
        return Read_Host_File(Dir.File(name));
    }
    bool Output_Exists(const std::string& name) const { return Host_File_Exists(Dir.File(name)); }
};

}  // namespace test_support
