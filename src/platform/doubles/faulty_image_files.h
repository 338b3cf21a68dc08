#pragma once

#include <string>

#include "platform/disk/image_files.h"

namespace platform {

// The host's files as the image readers open them, failing on demand, or presenting the
// file they open as a block device (its bytes the file's), as no test can make a real one.
class Faulty_Image_Files : public Image_Files {
  public:
    // Opens fail with error: the open itself, or (opened) telling what it opened.
    void Fail_Open(int error, bool opened = false) {
        Open_Error_ = error;
        Fail_After_Open_ = opened;
    }
    // What opens is a block device of this major number and size, or whose size cannot be
    // told (size_error).
    void As_Device(unsigned major, uint64_t bytes, int size_error = 0) {
        Device_ = true;
        Major_ = major;
        Device_Bytes_ = bytes;
        Size_Error_ = size_error;
    }
    void Fail_Absolute_Path(int error) { Path_Error_ = error; }
    // The path last made absolute.
    const std::string& Made_Absolute() const { return Made_Absolute_; }

    int Open(const std::string& path, Image_File& file) override;
    int Device_Bytes(int fd, uint64_t& bytes) override;
    int Absolute_Path(const std::string& path, std::string& absolute) override;

  private:
    int Open_Error_ = 0;
    bool Fail_After_Open_ = false;
    bool Device_ = false;
    unsigned Major_ = 0;
    uint64_t Device_Bytes_ = 0;
    int Size_Error_ = 0;
    int Path_Error_ = 0;
    std::string Made_Absolute_;
};

}  // namespace platform
