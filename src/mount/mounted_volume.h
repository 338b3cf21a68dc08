#pragma once

// What psconv mount shows of a volume, as the file system's operations ask for it: the
// folders raw/ and dos/ and the file check.txt, the sizes and dates of their entries, and
// their bytes. Nothing of FUSE here: fuse_session.cpp answers the kernel from it, and the
// tests ask it directly. What it shows and why: mount-notes.md.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/session.h"
#include "mount/mount_host.h"

namespace mount {

struct Node_Status {
    bool Directory = false;
    uint64_t Size = 0;
    std::time_t Modified = 0;
};

class Mounted_Volume {
  public:
    // The volume that s has loaded (Session::Load) from image. What has no p-System date
    // takes undated, the image's own modification time.
    Mounted_Volume(cli::Session& s, std::string image, std::time_t undated);
    Mounted_Volume(const Mounted_Volume&) = delete;
    Mounted_Volume& operator=(const Mounted_Volume&) = delete;

    // Each gives 0 or a negated errno, as FUSE takes them. Paths are the mount's own,
    // from its root: "/raw/HELLO.TEXT".
    int Status(std::string_view path, Node_Status& status);
    int List(std::string_view path, std::vector<std::string>& names);
    // A file opened for reading: handle is what Read then takes.
    int Open(std::string_view path, uint64_t& handle);
    // The bytes read into out (fewer than size only at the end of the file or before a
    // block that does not read), or a negated errno: -EIO for a read that begins at such
    // a block.
    long Read(uint64_t handle, uint64_t offset, std::size_t size, char* out);

  private:
    struct Shown_File {
        std::string Name;  // in its folder
        uint16_t Entry = 0;
        uint64_t Size = 0;
        std::time_t Modified = 0;
        // dos/: the conversion in the cache, and the blocks it met that did not read.
        std::string Cached;
        std::vector<int16_t> Unreadable;
    };
    enum class Node_Kind : uint8_t {
        None,
        Root,
        Raw_Folder,
        Dos_Folder,
        Raw_File,
        Dos_File,
        Check
    };
    struct Node {
        Node_Kind Kind = Node_Kind::None;
        std::size_t Index = 0;  // of a file, in its folder
    };

    Node Find(std::string_view path);
    void Make_Dos_View();
    const std::string& Check_Text();
    // Tells once that the block of the entry did not read.
    void Tell_Unreadable(uint16_t entry, int16_t block);

    cli::Session& S_;
    const std::string Image_;
    const std::time_t Undated_;
    std::vector<Shown_File> Raw_;
    std::vector<Shown_File> Dos_;
    bool Dos_Made_ = false;
    Cache_Directory Cache_;
    std::optional<std::string> Check_Text_;
    std::set<std::pair<uint16_t, int16_t>> Told_;
};

}  // namespace mount
