#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {

// A host file system held in memory, for runs that must be quick and touch nothing real
// (the fuzz targets): a tree of directories and plain files, with the errors POSIX gives
// for what the DOS services ask of them. There are no links, FIFOs or devices, so nothing
// is a stream, and no process but this one runs. A file removed or renamed while it is open
// keeps taking the writes, as on the host.
class Memory_Host_Files : public Host_Files {
  public:
    // The directory that DOS takes as current (absolute), made with its parents.
    explicit Memory_Host_Files(const std::string& current_directory);

    // Every path that a create, rename, removal, change of attributes or new directory
    // named, appended to paths (nullptr: none noted), as the failing double notes them.
    void Note_Changes(std::vector<std::string>* paths) { Changes_ = paths; }
    // Files keep their bytes unless told not to; then only their size is kept, and reading
    // one is refused (EIO): what a fuzz target looks at is the size.
    void Keep_Bytes(bool keep) { Keep_Bytes_ = keep; }
    // The size of the plain file at path; none when no plain file has that name.
    std::optional<uint64_t> File_Size(const std::string& path);
    // The bytes of the plain file at path; nullptr when no plain file has that name, or its
    // bytes are not kept.
    const std::string* File_Bytes(const std::string& path);
    // Every path that names something, directories too.
    std::vector<std::string> Paths() const;

    int Create_New(const std::string& path, unsigned mode, int& fd) override;
    int Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int Rename_New(const std::string& from, const std::string& to) override;
    int Status(const std::string& path, File_Status& status) override;
    int Entry_Status(const std::string& path, File_Status& status) override;
    int Set_Writable(const std::string& path, bool writable) override;
    int Remove(const std::string& path) override;
    int Set_Modified(int fd, std::time_t modified) override;
    int Make_Directory(const std::string& path) override;
    int List(const std::string& directory, std::vector<std::string>& names) override;
    int Read_File(const std::string& path, std::size_t limit, std::string& bytes) override;
    int Current_Directory(std::string& path) override;
    int Open_Stream(const std::string& path, int& fd, bool& own) override;
    bool Process_Ended(long id) override;

  private:
    // A directory's names, found by a view of a path's part without a copy of it.
    struct Name_Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept {
            return std::hash<std::string_view>{}(name);
        }
    };
    using Names_Map = std::unordered_map<std::string, uint64_t, Name_Hash, std::equal_to<>>;
    struct Node {
        bool Directory = false;
        bool Writable = true;
        bool Linked = true;  // a name holds it
        std::string Bytes;
        uint64_t Size = 0;
        std::time_t Modified = 0;
        uint64_t Inode = 0;
        uint64_t Parent = 0;
        int64_t Changed = 0;  // the change it was last given, for Same_State
        Names_Map Names;      // a directory's
    };
    // Where a path leads, as the host walks it: the directory that holds its last name, the
    // name, and what the name holds (nullptr: nothing). Error is what the walk met (ENOENT,
    // ENOTDIR), 0 when it reached the last name. A path that ends at a directory without
    // naming it ("/", "x/..") has no holder.
    struct Place {
        int Error = 0;
        Node* Holder = nullptr;
        std::string_view Name;
        Node* Named = nullptr;
    };
    Place Walk(std::string_view path);
    Node& At(uint64_t inode) { return Nodes_.at(inode); }
    Node& New_Node(Node& holder, std::string_view name, bool directory);
    void Changed(Node& node) { node.Changed = ++Changes_Made_; }
    void Unlink(Node& holder, std::string_view name);
    int Move(const std::string& from, const std::string& to, bool replace);
    void Note(const std::string& path);

    std::unordered_map<uint64_t, Node> Nodes_;  // by inode; the root is 1
    bool Keep_Bytes_ = true;
    std::string Current_;
    uint64_t Current_Inode_ = 1;
    std::unordered_map<int, uint64_t> Open_;  // descriptor to inode
    uint64_t Next_Inode_ = 1;
    int Next_Fd_ = 3;
    int64_t Changes_Made_ = 0;
    std::vector<std::string>* Changes_ = nullptr;
};

}  // namespace platform
