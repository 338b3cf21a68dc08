#pragma once

// What the mount asks of the host beside FUSE itself: the mount point and the FUSE device
// looked at before mounting, the process that goes on in the background, and the private
// directory that dos/ converts into.

#include <cstddef>
#include <cstdint>
#include <string>

namespace mount {

// Empty when path is an empty directory, as a mount point must be; otherwise why not:
// "not a directory", "not empty", the host's words.
std::string Mount_Point_Problem(const std::string& path);

// Empty when FUSE can be used as far as can be told before mounting; otherwise why not.
std::string Fuse_Problem();

// The mount goes on in a child of a session of its own, which returns true; the command's
// process ends here with status 0, its mount in place. The child's standard input and
// output are /dev/null; its standard error stays, for the lines of reads that fail. False,
// errno set, when no child could be made.
bool Detach();

// A private directory for the conversions of dos/, made when first needed under $TMPDIR
// (else /tmp), and removed with everything in it when the mount ends.
class Cache_Directory {
  public:
    Cache_Directory() = default;
    ~Cache_Directory();
    Cache_Directory(const Cache_Directory&) = delete;
    Cache_Directory& operator=(const Cache_Directory&) = delete;

    // 0 or the host's errno.
    int Make();
    bool Made() const { return !Path_.empty(); }
    const std::string& Path() const { return Path_; }
    // Bytes of the file name in the directory from offset, or a negated errno.
    long Read_At(const std::string& name, uint64_t offset, std::size_t size, char* out) const;

  private:
    std::string Path_;
};

}  // namespace mount
