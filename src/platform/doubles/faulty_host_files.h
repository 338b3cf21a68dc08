#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {

// The real host file system with faults on demand: a disk that holds only so many more
// bytes, creates and renames that fail with a chosen errno (every one, or after so many
// successes), writes that fail, directory listings that fail (as opendir does when the
// process has no descriptor left), streams that cannot be opened, and writes that stop for
// good after so many bytes (for a signal to end the process there), or that pause after so
// many bytes while the test does something on the host (a race, made certain). It can also
// note every path it changed.
class Faulty_Host_Files : public Posix_Host_Files {
  public:
    // Writes beyond this many bytes in all (from now on) are cut short, as a full disk does.
    void Fill_After(std::size_t bytes) {
        Space_Left_ = bytes;
        Limited_Space_ = true;
    }
    // Create_New fails with error after `successes` more creates that succeed.
    void Fail_Create(int error, int successes = 0) {
        Create_Error_ = error;
        Creates_Before_Failure_ = successes;
    }
    // Rename and Rename_New fail with error after `successes` more renames that succeed.
    void Fail_Rename(int error, int successes = 0) {
        Rename_Error_ = error;
        Renames_Before_Failure_ = successes;
    }
    // Rename_New gives error (EINVAL, ENOSYS: a file system that cannot rename so) from now
    // on, renaming nothing.
    void Refuse_Rename_New(int error) { Rename_New_Error_ = error; }
    // Write fails with error (after writing nothing) from now on.
    void Fail_Writes(int error) { Write_Error_ = error; }
    // Set_Modified fails with error from now on.
    void Fail_Set_Modified(int error) { Set_Modified_Error_ = error; }
    // List fails with error from now on.
    void Fail_Lists(int error) { List_Error_ = error; }
    // Open_Stream fails with error (having opened nothing) from now on.
    void Fail_Streams(int error) { Stream_Error_ = error; }
    // After this many more bytes the write in progress writes one byte to notify_fd and
    // never returns: the process waits there for a signal.
    void Hang_After(std::size_t bytes, int notify_fd) {
        Hang_Left_ = bytes;
        Hang_Notify_ = notify_fd;
    }
    // Once this many more bytes are written, action runs inside the write that reaches
    // them, before the rest of that write.
    void Act_After(std::size_t bytes, std::function<void()> action) {
        Act_Left_ = bytes;
        Action_ = std::move(action);
    }
    void Clear_Faults();
    // The calls of Write so far, failed ones too.
    std::size_t Writes() const { return Writes_; }
    // The directories List was asked for so far, in order.
    const std::vector<std::string>& Listed() const { return Listed_; }
    // Every path that a create, rename, removal, change of attributes or new directory
    // named, appended to paths (nullptr: none noted).
    void Note_Changes(std::vector<std::string>* paths) { Changes_ = paths; }

    int Create_New(const std::string& path, unsigned mode, int& fd) override;
    int Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) override;
    int Set_Modified(int fd, std::time_t modified) override;
    int List(const std::string& directory, std::vector<std::string>& names) override;
    int Open_Stream(const std::string& path, int& fd, bool& own) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Rename_New(const std::string& from, const std::string& to) override;
    int Set_Writable(const std::string& path, bool writable) override;
    int Remove(const std::string& path) override;
    int Make_Directory(const std::string& path) override;

  private:
    void Note(const std::string& path);
    bool Limited_Space_ = false;
    std::size_t Space_Left_ = 0;
    int Create_Error_ = 0;
    int Creates_Before_Failure_ = 0;
    int Rename_Error_ = 0;
    int Renames_Before_Failure_ = 0;
    int Rename_New_Error_ = 0;
    int Write_Error_ = 0;
    int Set_Modified_Error_ = 0;
    int List_Error_ = 0;
    int Stream_Error_ = 0;
    std::size_t Hang_Left_ = 0;
    int Hang_Notify_ = -1;
    std::size_t Act_Left_ = 0;
    std::function<void()> Action_;
    std::vector<std::string>* Changes_ = nullptr;
    std::size_t Writes_ = 0;
    std::vector<std::string> Listed_;
};

}  // namespace platform
