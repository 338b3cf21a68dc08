#pragma once

#include <cstddef>
#include <string>

#include "platform/dos/host_files.h"

namespace platform {

// The real host file system with faults on demand: a disk that holds only so many more
// bytes, creates that fail with a chosen errno (every one, or after so many successes),
// writes that fail, and directory listings that fail (as opendir does when the process
// has no descriptor left).
class Faulty_Host_Files : public Posix_Host_Files {
  public:
    // Writes beyond this many bytes in all (from now on) are cut short, as a full disk does.
    void Fill_After(std::size_t bytes) {
        Space_Left_ = bytes;
        Limited_Space_ = true;
    }
    // Create fails with error after `successes` more creates that succeed.
    void Fail_Create(int error, int successes = 0) {
        Create_Error_ = error;
        Creates_Before_Failure_ = successes;
    }
    // Write fails with error (after writing nothing) from now on.
    void Fail_Writes(int error) { Write_Error_ = error; }
    // Set_Modified fails with error from now on.
    void Fail_Set_Modified(int error) { Set_Modified_Error_ = error; }
    // List fails with error from now on.
    void Fail_Lists(int error) { List_Error_ = error; }
    void Clear_Faults();

    int Create(const std::string& path, unsigned mode, int& fd) override;
    int Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) override;
    int Set_Modified(const std::string& path, std::time_t modified) override;
    int List(const std::string& directory, std::vector<std::string>& names) override;

  private:
    bool Limited_Space_ = false;
    std::size_t Space_Left_ = 0;
    int Create_Error_ = 0;
    int Creates_Before_Failure_ = 0;
    int Write_Error_ = 0;
    int Set_Modified_Error_ = 0;
    int List_Error_ = 0;
};

}  // namespace platform
