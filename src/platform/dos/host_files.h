#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform {

// The host file system as the DOS services need it. Every operation gives 0 or a host
// errno value; the DOS layer turns those into DOS error codes through one table, and it
// alone decides what an existing entry is to DOS (dos_entries.h). The POSIX implementation
// is the real one; the test double wraps it and fails on demand.
class Host_Files {
  public:
    // Device is a character device (a terminal, /dev/null); a block device is a disk.
    enum class Kind : uint8_t { File, Directory, Link, Fifo, Socket, Device, Block_Device };

    struct File_Status {
        Kind Type = Kind::File;  // Link only from Entry_Status
        bool Owner_Writable = true;
        uint64_t Size = 0;
        std::time_t Modified = 0;
        // What tells one state of an entry from another: a change to the names in a
        // directory gives it new modification and change times (to the nanosecond where
        // the file system keeps them).
        uint64_t Device = 0, Inode = 0;
        int64_t Modified_Ns = 0, Changed_Ns = 0;
        bool Is_Directory() const { return Type == Kind::Directory; }
        bool Same_State(const File_Status& other) const {
            return Device == other.Device && Inode == other.Inode &&
                   Modified_Ns == other.Modified_Ns && Changed_Ns == other.Changed_Ns;
        }
    };

    static constexpr int Standard_Output = 1;

    virtual ~Host_Files() = default;

    // Makes path a new, empty file open for writing; mode gives its permission bits. Fails
    // with EEXIST when anything has that name, a symbolic link too (never followed). Sets fd.
    virtual int Create_New(const std::string& path, unsigned mode, int& fd) = 0;
    // Writes up to count bytes; written is what the host took (less on a full disk).
    virtual int Write(int fd, const uint8_t* bytes, std::size_t count, std::size_t& written) = 0;
    virtual int Close(int fd) = 0;
    // Gives the entry from the name to, in one step: what to named (a file, or a symbolic
    // link itself) is replaced.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // The same, in one step, only while nothing has the name to (EEXIST otherwise, a
    // symbolic link or a directory too); EINVAL or ENOSYS where the file system cannot
    // tell so, and then nothing is renamed.
    virtual int Rename_New(const std::string& from, const std::string& to) = 0;
    // What path names, following a symbolic link to what it points at.
    virtual int Status(const std::string& path, File_Status& status) = 0;
    // The entry path itself: a symbolic link exists even when it points nowhere.
    virtual int Entry_Status(const std::string& path, File_Status& status) = 0;
    // Gives or takes the owner's (and group's and others') write permission of the entry
    // itself: a symbolic link is refused, never followed.
    virtual int Set_Writable(const std::string& path, bool writable) = 0;
    virtual int Remove(const std::string& path) = 0;
    // Sets the time the open file was last modified, to the second; the time of last access
    // stays.
    virtual int Set_Modified(int fd, std::time_t modified) = 0;
    virtual int Make_Directory(const std::string& path) = 0;
    // The names in a directory, without "." and "..", in no particular order.
    virtual int List(const std::string& directory, std::vector<std::string>& names) = 0;
    // The first limit bytes (or fewer) of a file (through a link); anything but a plain file
    // is refused (EINVAL) without being opened.
    virtual int Read_File(const std::string& path, std::size_t limit, std::string& bytes) = 0;
    // The directory that DOS takes as current, absolute.
    virtual int Current_Directory(std::string& path) = 0;
    // Opens what path names (through links) for writing as a stream: a FIFO, a terminal or
    // another character device, or the process's standard output or error when path names
    // that (their own descriptor then, which own says the caller must not close). Nothing
    // is made, truncated or replaced. EINVAL, having opened nothing or closed it again, for
    // anything else: a file, a directory, a block device, a path that names nothing.
    virtual int Open_Stream(const std::string& path, int& fd, bool& own) = 0;
    // Whether no process of that id runs on this host now (the maker of a temporary).
    virtual bool Process_Ended(long id) = 0;
};

// The host's own file system. Its current directory is the process's, or the one given to
// Set_Current_Directory, so that a run can write into a directory of its choice without
// changing the process's.
//
// A directory given to Set_Current_Directory or Hold_Directory is held open, and every path
// in it (as the DOS services build them, from the directory's path) is reached through its
// descriptor with the *at calls: renaming the directory away or putting a link in its place
// during a run redirects nothing. Paths elsewhere go to the host as they are.
class Posix_Host_Files : public Host_Files {
  public:
    Posix_Host_Files() = default;
    ~Posix_Host_Files() override;
    Posix_Host_Files(const Posix_Host_Files&) = delete;
    Posix_Host_Files& operator=(const Posix_Host_Files&) = delete;

    // An absolute path, held open from now on (through the held directory when it lies in
    // it, and then never through a link; a held directory's own path gives that directory
    // again); empty for the process's current directory again. 0, or the host errno of
    // opening it: the path is then current all the same, reached by its name.
    int Set_Current_Directory(const std::string& absolute_path);
    // Holds a directory besides the current one: the one a run makes its subdirectories in.
    int Hold_Directory(const std::string& absolute_path);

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
    struct Held {
        std::string Path;  // empty when nothing is held
        int Fd = -1;
        bool Readable = false;  // opened for reading, so that it can be listed itself
    };
    // The descriptor a path is reached through, and the rest of the path from there.
    struct Place {
        int Fd;
        const char* Rest;
        const Held* Itself;  // when the path is a held directory's own
    };
    Place At(const std::string& path) const;
    int Open_Held(Held& held, const std::string& absolute_path);
    static void Release(Held& held);
    Held Current_;
    Held Base_;
};

}  // namespace platform
