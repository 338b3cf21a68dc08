#include "platform/doubles/faulty_host_files.h"

#include <algorithm>
#include <cerrno>

namespace platform {

void Faulty_Host_Files::Clear_Faults() {
    Limited_Space_ = false;
    Space_Left_ = 0;
    Create_Error_ = 0;
    Creates_Before_Failure_ = 0;
    Write_Error_ = 0;
    Set_Modified_Error_ = 0;
    List_Error_ = 0;
}

int Faulty_Host_Files::Create(const std::string& path, unsigned mode, int& fd) {
    if (Create_Error_ != 0) {
        if (Creates_Before_Failure_ == 0)
            return Create_Error_;
        --Creates_Before_Failure_;
    }
    return Posix_Host_Files::Create(path, mode, fd);
}

int Faulty_Host_Files::Write(int fd, const uint8_t* bytes, std::size_t count,
                             std::size_t& written) {
    written = 0;
    if (Write_Error_ != 0)
        return Write_Error_;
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

int Faulty_Host_Files::Set_Modified(const std::string& path, std::time_t modified) {
    if (Set_Modified_Error_ != 0)
        return Set_Modified_Error_;
    return Posix_Host_Files::Set_Modified(path, modified);
}

int Faulty_Host_Files::List(const std::string& directory, std::vector<std::string>& names) {
    if (List_Error_ != 0) {
        names.clear();
        return List_Error_;
    }
    return Posix_Host_Files::List(directory, names);
}

}  // namespace platform
