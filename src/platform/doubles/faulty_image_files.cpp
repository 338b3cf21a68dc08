#include "platform/doubles/faulty_image_files.h"

namespace platform {

int Faulty_Image_Files::Open(const std::string& path, Image_File& file) {
    if (Open_Error_ != 0 && !Fail_After_Open_) {
        file = Image_File{};
        return Open_Error_;
    }
    if (const int error = Image_Files::Open(path, file))
        return error;
    if (Open_Error_ != 0)
        return Open_Error_;
    if (Device_) {
        file.Kind = Image_File_Kind::Block_Device;
        file.Major = Major_;
        file.Bytes = 0;
    }
    return 0;
}

int Faulty_Image_Files::Device_Bytes(int, uint64_t& bytes) {
    bytes = Size_Error_ != 0 ? 0 : Device_Bytes_;
    return Size_Error_;
}

int Faulty_Image_Files::Absolute_Path(const std::string& path, std::string& absolute) {
    if (Path_Error_ != 0)
        return Path_Error_;
    Made_Absolute_ = path;
    absolute = path;
    return 0;
}

}  // namespace platform
