#include "platform/doubles/faulty_host_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// 0, or error once the successes are used up.
int Fault(int error, int& successes) {
    if (error == 0)
        return 0;
    if (successes == 0)
        return error;
    --successes;
    return 0;
}

}  // namespace

void Faulty_Host_Files::Clear_Faults() {
    Limited_Space_ = false;
    Space_Left_ = 0;
    Create_Error_ = 0;
    Creates_Before_Failure_ = 0;
    Rename_Error_ = 0;
    Renames_Before_Failure_ = 0;
    Rename_New_Error_ = 0;
    Write_Error_ = 0;
    Set_Modified_Error_ = 0;
    List_Error_ = 0;
    Stream_Error_ = 0;
    Hang_Notify_ = -1;
    Action_ = nullptr;
}

void Faulty_Host_Files::Note(const std::string& path) {
    if (Changes_ != nullptr)
        Changes_->push_back(path);
}

int Faulty_Host_Files::Create_New(const std::string& path, unsigned mode, int& fd) {
    Note(path);
    if (const int error = Fault(Create_Error_, Creates_Before_Failure_))
        return error;
    return Posix_Host_Files::Create_New(path, mode, fd);
}

int Faulty_Host_Files::Write(int fd, const uint8_t* bytes, std::size_t count,
                             std::size_t& written) {
    ++Writes_;
    written = 0;
    if (Write_Error_ != 0)
        return Write_Error_;
    if (Action_) {
        if (count >= Act_Left_) {
            // Once only: what it does may write too.
            const std::function<void()> action = std::move(Action_);
            Action_ = nullptr;
            action();
        } else {
            Act_Left_ -= count;
        }
    }
    if (Hang_Notify_ >= 0 && count >= Hang_Left_) {
        std::size_t part = 0;
        if (Hang_Left_ > 0)
            Posix_Host_Files::Write(fd, bytes, Hang_Left_, part);
        const char note = 'h';
        // The test that waits for the note sees it missing by its own time-out.
        [[maybe_unused]] const ssize_t told = ::write(Hang_Notify_, &note, 1);
        for (;;)
            ::pause();
    }
    if (Hang_Notify_ >= 0)
        Hang_Left_ -= count;
    if (!Limited_Space_)
        return Posix_Host_Files::Write(fd, bytes, count, written);
    // A full disk takes what fits and then refuses the rest, as write(2) does.
    const std::size_t fits = std::min(count, Space_Left_);
    int error = 0;
    if (fits > 0)
        error = Posix_Host_Files::Write(fd, bytes, fits, written);
    Space_Left_ -= written;
    if (error != 0)
        return error;
    return written < count ? ENOSPC : 0;
}

int Faulty_Host_Files::Set_Modified(int fd, std::time_t modified) {
    if (Set_Modified_Error_ != 0)
        return Set_Modified_Error_;
    return Posix_Host_Files::Set_Modified(fd, modified);
}

int Faulty_Host_Files::List(const std::string& directory, std::vector<std::string>& names) {
    Listed_.push_back(directory);
    if (List_Error_ != 0) {
        names.clear();
        return List_Error_;
    }
    return Posix_Host_Files::List(directory, names);
}

int Faulty_Host_Files::Open_Stream(const std::string& path, int& fd, bool& own) {
    if (Stream_Error_ != 0)
        return Stream_Error_;
    return Posix_Host_Files::Open_Stream(path, fd, own);
}

int Faulty_Host_Files::Rename(const std::string& from, const std::string& to) {
    Note(from);
    Note(to);
    if (const int error = Fault(Rename_Error_, Renames_Before_Failure_))
        return error;
    return Posix_Host_Files::Rename(from, to);
}

int Faulty_Host_Files::Rename_New(const std::string& from, const std::string& to) {
    if (Rename_New_Error_ != 0)
        return Rename_New_Error_;
    Note(from);
    Note(to);
    // Only a rename that succeeds uses up a success: one refused for a taken name is
    // followed by a Rename.
    if (Rename_Error_ != 0 && Renames_Before_Failure_ == 0)
        return Rename_Error_;
    const int error = Posix_Host_Files::Rename_New(from, to);
    if (error == 0 && Rename_Error_ != 0)
        --Renames_Before_Failure_;
    return error;
}

int Faulty_Host_Files::Set_Writable(const std::string& path, bool writable) {
    Note(path);
    return Posix_Host_Files::Set_Writable(path, writable);
}

int Faulty_Host_Files::Remove(const std::string& path) {
    Note(path);
    return Posix_Host_Files::Remove(path);
}

int Faulty_Host_Files::Make_Directory(const std::string& path) {
    Note(path);
    return Posix_Host_Files::Make_Directory(path);
}

}  // namespace platform
