#include "platform/dos/new_file.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/code_page_437.h"
#include "platform/dos/dos_entries.h"
#include "platform/dos/dos_names.h"
#include "platform/host_signals.h"

namespace platform {

namespace {

// So many bytes of the name go into the temporary's, which then stays within the host's
// 255 for any name that fits there itself.
constexpr std::size_t Name_Part = 200;
constexpr int Tries = 100;
constexpr std::string_view Mark = ".psconv-";

// The process's id, asked of the host once, and again in a child that fork made.
long Own_Id() {
    static long id = 0;
    static const bool watched = ::pthread_atfork(nullptr, nullptr, [] { id = 0; }) == 0;
    if (id == 0 || !watched)
        id = ::getpid();
    return id;
}

const std::string& Process_Id() {
    static std::string text;
    static long of = 0;
    if (of != Own_Id()) {
        of = Own_Id();
        text = std::to_string(of);
    }
    return text;
}

bool All_Digits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

long Own_Process_Id() {
    return Own_Id();
}

long Temporary_Maker(std::string_view host_name) {
    const std::size_t mark = host_name.rfind(Mark);
    if (host_name.size() < 2 || host_name[0] != '.' || mark == std::string_view::npos || mark < 2) {
        return 0;
    }
    const std::string_view numbers = host_name.substr(mark + Mark.size());
    const std::size_t dash = numbers.find('-');
    if (dash == std::string_view::npos || !All_Digits(numbers.substr(0, dash)) ||
        !All_Digits(numbers.substr(dash + 1)) || dash > 9) {
        return 0;
    }
    return std::strtol(std::string(numbers.substr(0, dash)).c_str(), nullptr, 10);
}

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
    stem.append(Mark).append(Process_Id()).append("-");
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
            Stream_ = false;
            Directory_ = directory;
            Path_ = path;
            Temporary_ = std::move(temporary);
            Listing_ = listing;
            Modified_ = modified;
            Gather_ = nullptr;
            Gathered_ = 0;
            Taken_ = 0;
            Gather_Failure_.reset();
            Replay_.reset();
            if (Listing_ != nullptr)
                Listing_->Follow(files, Directory_, {}, Name_Of(Temporary_), true);
        } else if (remembered) {
            Forget_Unfinished(temporary);
        }
    }
    return error;
}

void New_File::Open_Stream(int fd, std::string_view dos_name) {
    Fd_ = fd;
    Stream_ = true;
    Stream_Name_ = dos_name;
    Directory_.clear();
    Path_.clear();
    Temporary_.clear();
    Listing_ = nullptr;
    Modified_.reset();
    Gather_ = nullptr;
    Gather_Failure_.reset();
    Replay_.reset();
}

void New_File::Gather_Writes(uint8_t* buffer, std::size_t size) {
    Gather_ = buffer;
    Gather_Size_ = size;
    Gathered_ = 0;
}

void New_File::Replay(const Write_Failure& failure) {
    Replay_ = failure;
}

int New_File::Write(Host_Files& files, const uint8_t* bytes, std::size_t count,
                    std::size_t& written) {
    if (Replay_) {
        // As the host did: what it took, and then its error.
        written = static_cast<std::size_t>(std::min<uint64_t>(count, Replay_->Taken));
        Replay_->Taken -= written;
        return written < count ? Replay_->Error : 0;
    }
    if (Gather_ == nullptr)
        return files.Write(Fd_, bytes, count, written);
    // Taken whole; a failure of the host's fails the file at its close, and what comes after
    // it goes nowhere.
    written = count;
    while (count > 0 && !Gather_Failure_) {
        const std::size_t take = std::min(count, Gather_Size_ - Gathered_);
        std::memcpy(Gather_ + Gathered_, bytes, take);
        Gathered_ += take;
        bytes += take;
        count -= take;
        if (Gathered_ == Gather_Size_)
            Flush(files);
    }
    return 0;
}

int New_File::Flush(Host_Files& files) {
    if (!Gather_Failure_ && Gathered_ > 0) {
        std::size_t written = 0;
        const int error = files.Write(Fd_, Gather_, Gathered_, written);
        Taken_ += written;
        if (error != 0 || written < Gathered_)
            Gather_Failure_ = Write_Failure{Taken_, error != 0 ? error : ENOSPC};
    }
    Gathered_ = 0;
    return Gather_Failure_ ? Gather_Failure_->Error : 0;
}

bool New_File::Takes(std::string_view directory, std::string_view name) const {
    return Is_Open() && !Stream_ && !Temporary_.empty() && directory == Directory_ &&
           DOS_Same_Name(name, Name_Of(Path_));
}

bool New_File::Streams_For(std::string_view dos_name) const {
    return Is_Open() && Stream_ && DOS_Same_Name(dos_name, Stream_Name_);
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
    // A stream's bytes are out; there is nothing to take back. What is gathered goes with
    // the file.
    Gathered_ = 0;
    Gather_ = nullptr;
    return Remove_Temporary(files);
}

int New_File::Close(Host_Files& files, bool hold) {
    if (Stream_) {
        Fd_ = -1;
        Stream_ = false;
        return 0;
    }
    // The last of what is gathered, then the date after it, which a later write would
    // change; a file not kept needs neither. A replayed file is never kept.
    Date_Error_ = 0;
    int error = 0;
    if (!Temporary_.empty() && Gather_ != nullptr)
        error = Flush(files);
    Gather_ = nullptr;
    if (Replay_)
        error = Replay_->Error;
    if (error == 0 && Modified_ && !Temporary_.empty())
        Date_Error_ = files.Set_Modified(Fd_, *Modified_);
    const int closed = files.Close(Fd_);
    Fd_ = -1;
    if (error == 0)
        error = closed;
    if (Temporary_.empty())
        return error;
    if (error != 0) {
        Remove_Temporary(files);
        return error;
    }
    if (hold)
        return 0;
    const int named = Name(files, Name_Of(Path_), Replacing::As_Create);
    if (named != EEXIST)
        return named;
    Remove_Temporary(files);
    return EACCES;
}

bool New_File::May_Take_From(Host_Files& files, const std::string& to,
                             const Host_Files::File_Status& there, Replacing how) const {
    switch (how) {
        case Replacing::As_Create:
            return Create_May_Replace(there);
        case Replacing::Forced: {
            if (there.Type != Host_Files::Kind::Link)
                return Force_May_Replace(there, nullptr);
            Host_Files::File_Status target;
            const int look = files.Status(to, target);
            return look == ENOENT ? Force_May_Replace(there, nullptr)
                                  : look == 0 && Force_May_Replace(there, &target);
        }
        case Replacing::Never:
            break;
    }
    return false;
}

int New_File::Name(Host_Files& files, std::string_view name, Replacing how) {
    if (!Is_Held())
        return EBADF;
    std::string spelled(name);
    if (Listing_ != nullptr) {
        Listing_->Check(files, Directory_);
        // A name that is the same to DOS is the same file to a DOS program: on a host that
        // tells case apart the rename alone would not see it. The names are read again
        // only when the directory shows a change since they were known.
        if (how != Replacing::As_Create) {
            const std::vector<std::string>* names = Listing_->Kept(Directory_);
            if (names == nullptr && Listing_->Names(files, Directory_, names) != 0)
                names = nullptr;
            const int match = names != nullptr ? Listing_->Match(Host_Name_To_DOS(name)) : -1;
            if (match >= 0 && how == Replacing::Never)
                return EEXIST;
            // Forced, it takes the place of what has the name, in that one's spelling.
            if (match >= 0)
                spelled = (*names)[static_cast<std::size_t>(match)];
        }
    }
    const std::string to = Path_.substr(0, Path_.rfind('/') + 1).append(spelled);
    // The name free, as it mostly is, the file takes it in one step with no look first;
    // taken (or where the file system cannot tell), what has it now is looked at and
    // replaced only if `how` may replace it.
    int error = files.Rename_New(Temporary_, to);
    const bool replaced_nothing = error == 0;
    if (error == EEXIST && how == Replacing::Never)
        return EEXIST;
    if (error == EEXIST || error == EINVAL || error == ENOSYS) {
        Host_Files::File_Status there;
        const int look = files.Entry_Status(to, there);
        if (look == 0 && !May_Take_From(files, to, there, how))
            return EEXIST;
        error = look != 0 && look != ENOENT ? look : files.Rename(Temporary_, to);
    }
    if (error != 0) {
        Remove_Temporary(files);
        return error;
    }
    if (Listing_ != nullptr)
        Listing_->Follow(files, Directory_, Name_Of(Temporary_), spelled, replaced_nothing);
    Forget_Unfinished(Temporary_);
    Temporary_.clear();
    Path_ = to;
    return 0;
}

void New_File::Discard(Host_Files& files) {
    if (Is_Open() && !Stream_)
        files.Close(Fd_);
    Fd_ = -1;
    Stream_ = false;
    Gather_ = nullptr;
    Remove_Temporary(files);
}

}  // namespace platform
