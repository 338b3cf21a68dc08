#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/dos_names.h"
#include "platform/dos/host_files.h"

namespace platform {

// A file that a DOS create has made and no close has finished yet. It is written under a
// temporary name in the directory of its own name, made new (never an existing entry,
// never through a link), and takes its own name only at a close that went well, in one
// step: so the name shows what was there before (nothing, or the file the close
// replaces) until the file is whole, and an interrupted run leaves no part of a file
// under it. Until then the temporary is in the table of unfinished files
// (host_signals.h), which a signal that ends the process removes.
//
// A close may also hold the file: finished and dated, but still under its temporary name
// (and in the table) until Name gives it a name, its own or another, or Discard removes
// it. The scripted commands name their files so, once they know what the conversion came
// to (new-files-notes.md).
//
// A stream (a pipe, a terminal, a device that the caller has opened) is written as it is:
// nothing on the host is made, renamed, removed or dated for it.
//
// listing, when given, is the DOS functions' kept listing, which follows each name the
// file makes or removes. A file given a modification time takes it at its close, after its
// last write and before it takes its name.
//
// A file given a buffer to gather its writes in writes them to the host when the buffer is
// full and at its close, as few writes as its size needs. A gathered write that the host
// does not take whole fails the file at its close; what the host took is kept
// (Gather_Failure), for a later file to replay (new-files-notes.md).
class New_File {
  public:
    // What a name may be taken from, when something has it by the time the file is named.
    enum class Replacing : uint8_t {
        As_Create,  // what a DOS create may replace: a file that is not read-only
        Forced,     // a file, read-only too, or a link that leads nowhere or to a file
        Never,      // nothing, nor a name that is the same to DOS (one that differs in case)
    };

    // 0, or the host errno of the create (ENOENT: a directory of the path is missing).
    // path is the file's own, absolute; directory the one that holds it, as DOS names it.
    int Open(Host_Files& files, const std::string& directory, const std::string& path,
             unsigned mode, Directory_Listing* listing, std::optional<std::time_t> modified);
    // Writes to fd, which stays the caller's, for the DOS name dos_name.
    void Open_Stream(int fd, std::string_view dos_name);

    // What the host made of a file's writes, when it did not take them all: the bytes it
    // took, in all, and its errno (ENOSPC for a write it cut short).
    struct Write_Failure {
        uint64_t Taken = 0;
        int Error = 0;
    };
    // From now on, until the close, the writes are gathered in the size bytes at buffer.
    void Gather_Writes(uint8_t* buffer, std::size_t size);
    // From now on the writes do not reach the host: each takes what failure says the host
    // took of the file so far, and past it fails with its error; the close fails too, so that
    // a replayed file never has a name.
    void Replay(const Write_Failure& failure);
    // Writes count bytes (gathered, replayed, or to the host); written is what was taken.
    int Write(Host_Files& files, const uint8_t* bytes, std::size_t count, std::size_t& written);
    bool Is_Gathering() const { return Gather_ != nullptr; }
    // The failure of a gathered write, once the file is closed or removed.
    const std::optional<Write_Failure>& Gather_Failure() const { return Gather_Failure_; }
    bool Is_Open() const { return Fd_ >= 0; }
    bool Is_Stream() const { return Stream_; }
    // Closed whole and waiting for its name.
    bool Is_Held() const { return Fd_ < 0 && !Temporary_.empty(); }
    int Fd() const { return Fd_; }
    // The file's own path, as its create resolved the name, or as it was named.
    const std::string& Path() const { return Path_; }
    // Whether the file would take the entry name of directory, whatever the case.
    bool Takes(std::string_view directory, std::string_view name) const;
    // Whether it is the open stream written for that DOS name.
    bool Streams_For(std::string_view dos_name) const;

    // The file is not to be kept: the temporary goes now; the handle stays open until it
    // is closed. 0, or the host errno of the removal.
    int Abandon(Host_Files& files);
    // Closes it; a file not abandoned takes its name (As_Create: what has the name by now,
    // if a create may not replace it, fails the close with EACCES), or with hold is held.
    // On any failure the temporary goes. A modification time that cannot be set fails
    // nothing: Date_Error says so.
    int Close(Host_Files& files, bool hold = false);
    // The held file takes the entry name `name` (a host name) in its own directory; Forced,
    // over a name the same to DOS, that one's spelling (Path gives the path it took). 0, or
    // the host errno: EEXIST when something has the name that `how` may not replace, and
    // the file stays held; after any other failure the temporary is gone.
    int Name(Host_Files& files, std::string_view name, Replacing how);
    // The host errno of setting the modification time at the last close, or 0.
    int Date_Error() const { return Date_Error_; }
    // Closes and removes it, held or open: a file that no close finished is not known to
    // be whole.
    void Discard(Host_Files& files);

  private:
    int Remove_Temporary(Host_Files& files);
    // The gathered bytes to the host; 0, or the error that fails the file.
    int Flush(Host_Files& files);
    // Whether what has the name to may give way to the file.
    bool May_Take_From(Host_Files& files, const std::string& to,
                       const Host_Files::File_Status& there, Replacing how) const;
    // The file's names as the directory holds them (after the last '/').
    static std::string_view Name_Of(const std::string& path);
    int Fd_ = -1;
    bool Stream_ = false;
    std::string Directory_;
    std::string Path_;
    std::string Temporary_;  // empty once abandoned or named
    std::string Stream_Name_;
    Directory_Listing* Listing_ = nullptr;
    std::optional<std::time_t> Modified_;
    int Date_Error_ = 0;
    uint8_t* Gather_ = nullptr;
    std::size_t Gather_Size_ = 0;
    std::size_t Gathered_ = 0;
    uint64_t Taken_ = 0;  // by the host, of the gathered bytes
    std::optional<Write_Failure> Gather_Failure_;
    std::optional<Write_Failure> Replay_;
};

// The id of this process, as the names of its temporaries hold it.
long Own_Process_Id();

// The process id in the name of a temporary that New_File made (".NAME.psconv-PID-N"), or
// 0 when the host name is none.
long Temporary_Maker(std::string_view host_name);

}  // namespace platform
