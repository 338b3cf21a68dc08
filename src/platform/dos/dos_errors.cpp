#include "platform/dos/dos_errors.h"

namespace platform {

std::string DOS_Error_Text(uint16_t dos_error) {
    struct Text {
        uint16_t Error;
        const char* Words;
    };
    static constexpr Text Texts[] = {
        {DOS_Error::Invalid_Function, "invalid function"},
        {DOS_Error::File_Not_Found, "file not found"},
        {DOS_Error::Path_Not_Found, "path not found"},
        {DOS_Error::Too_Many_Open_Files, "too many open files"},
        {DOS_Error::Access_Denied, "access denied"},
        {DOS_Error::Invalid_Handle, "invalid handle"},
        {DOS_Error::Invalid_Memory_Address, "invalid memory block address"},
        {DOS_Error::Invalid_Drive, "invalid drive"},
        {DOS_Error::No_More_Files, "no more files"},
        {DOS_Error::General_Failure, "general failure"},
    };
    for (const Text& t : Texts) {
        if (t.Error == dos_error)
            return t.Words;
    }
    return "DOS error " + std::to_string(dos_error);
}

}  // namespace platform
