#include "platform/dos/new_file.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos_entries.h"
#include "platform/dos/dos_names.h"
#include "platform/host_signals.h"

namespace platform {

namespace {

// So many bytes of the name go into the temporary's, which then stays within the host's
// 255 for any name that fits there itself.
constexpr std::size_t Name_Part = 200;
constexpr int Tries = 100;

// The process's id as text, asked of the host once, and again in a child that fork made.
const std::string& Process_Id() {
    static std::string id;
    static const bool watched = ::pthread_atfork(nullptr, nullptr, [] { id.clear(); }) == 0;
    if (id.empty() || !watched)
        id = std::to_string(::getpid());
    return id;
}

}  // namespace

std::string_view New_File::Name_Of(const std::string& path) {
    return std::string_view(path).substr(path.rfind('/') + 1);
}

int New_File::Open(Host_Files& files, const std::string& directory, const std::string& path,
                   unsigned mode, Directory_Listing* listing, std::optional<std::time_t> modified) {
    static unsigned long Made = 0;
    const std::size_t slash = path.rfind('/');
    // Appended piece by piece: "." + a string trips a GCC 12 -Wrestrict false positive.
    std::string stem = path.substr(0, slash + 1);
    stem.append(".").append(path, slash + 1, Name_Part);
    stem.append(".psconv-").append(Process_Id()).append("-");
    int error = EEXIST;
    for (int i = 0; i < Tries && error == EEXIST; ++i) {
        std::string temporary = stem + std::to_string(++Made);
        // In the table before it exists, so that no moment passes with the file there and
        // not in the table.
        const bool remembered = Remember_Unfinished(temporary);
        int fd = -1;
        error = files.Create_New(temporary, mode, fd);
        if (error == 0) {
            Fd_ = fd;
            Directory_ = directory;
            Path_ = path;
            Temporary_ = std::move(temporary);
            Listing_ = listing;
            Modified_ = modified;
            if (Listing_ != nullptr)
                Listing_->Follow(files, Directory_, {}, Name_Of(Temporary_));
        } else if (remembered) {
            Forget_Unfinished(temporary);
        }
    }
    return error;
}

bool New_File::Takes(std::string_view directory, std::string_view name) const {
    return Is_Open() && !Temporary_.empty() && directory == Directory_ &&
           DOS_Same_Name(name, Name_Of(Path_));
}

int New_File::Remove_Temporary(Host_Files& files) {
    if (Temporary_.empty())
        return 0;
    const int error = files.Remove(Temporary_);
    if (Listing_ != nullptr) {
        if (error == 0)
            Listing_->Follow(files, Directory_, Name_Of(Temporary_), {});
        else
            Listing_->Forget();
    }
    Forget_Unfinished(Temporary_);
    Temporary_.clear();
    return error;
}

int New_File::Abandon(Host_Files& files) {
    return Remove_Temporary(files);
}

int New_File::Close(Host_Files& files) {
    // Dated after its last write, which would date it anew; a file not kept needs none.
    Date_Error_ = 0;
    if (Modified_ && !Temporary_.empty())
        Date_Error_ = files.Set_Modified(Fd_, *Modified_);
    int error = files.Close(Fd_);
    Fd_ = -1;
    if (Temporary_.empty())
        return error;
    if (Listing_ != nullptr)
        Listing_->Check(files, Directory_);
    // The name free, as it mostly is, the file takes it in one step with no look first;
    // taken (or where the file system cannot tell), what has it now is looked at and
    // replaced only if a create may replace it.
    bool named = false;
    if (error == 0) {
        error = files.Rename_New(Temporary_, Path_);
        named = error == 0;
        if (error == EEXIST || error == EINVAL || error == ENOSYS)
            error = 0;
    }
    if (error == 0 && !named) {
        Host_Files::File_Status there;
        const int look = files.Entry_Status(Path_, there);
        if (look == 0 && !Create_May_Replace(there))
            error = EACCES;
        else if (look != 0 && look != ENOENT)
            error = look;
    }
    if (error == 0 && !named)
        error = files.Rename(Temporary_, Path_);
    if (error == 0) {
        if (Listing_ != nullptr)
            Listing_->Follow(files, Directory_, Name_Of(Temporary_), Name_Of(Path_));
        Forget_Unfinished(Temporary_);
        Temporary_.clear();
        return 0;
    }
    Remove_Temporary(files);
    return error;
}

void New_File::Discard(Host_Files& files) {
    if (!Is_Open())
        return;
    files.Close(Fd_);
    Fd_ = -1;
    Remove_Temporary(files);
}

}  // namespace platform
