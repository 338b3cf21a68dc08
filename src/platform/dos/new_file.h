#pragma once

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
// listing, when given, is the DOS functions' kept listing, which follows each name the
// file makes or removes. A file given a modification time takes it at its close, after its
// last write and before it takes its name.
class New_File {
  public:
    // 0, or the host errno of the create (ENOENT: a directory of the path is missing).
    // path is the file's own, absolute; directory the one that holds it, as DOS names it.
    int Open(Host_Files& files, const std::string& directory, const std::string& path,
             unsigned mode, Directory_Listing* listing, std::optional<std::time_t> modified);
    bool Is_Open() const { return Fd_ >= 0; }
    int Fd() const { return Fd_; }
    // Whether the file would take the entry name of directory, whatever the case.
    bool Takes(std::string_view directory, std::string_view name) const;

    // The file is not to be kept: the temporary goes now; the handle stays open until it
    // is closed. 0, or the host errno of the removal.
    int Abandon(Host_Files& files);
    // Closes it; a file not abandoned takes its name, unless what has the name by now is
    // something a create may not replace (EACCES). On any failure the temporary goes. A
    // modification time that cannot be set fails nothing: Date_Error says so.
    int Close(Host_Files& files);
    // The host errno of setting the modification time at the last close, or 0.
    int Date_Error() const { return Date_Error_; }
    // Closes and removes it: a file that no close finished is not known to be whole.
    void Discard(Host_Files& files);

  private:
    int Remove_Temporary(Host_Files& files);
    // The file's names as the directory holds them (after the last '/').
    static std::string_view Name_Of(const std::string& path);
    int Fd_ = -1;
    std::string Directory_;
    std::string Path_;
    std::string Temporary_;  // empty once abandoned
    Directory_Listing* Listing_ = nullptr;
    std::optional<std::time_t> Modified_;
    int Date_Error_ = 0;
};

}  // namespace platform
