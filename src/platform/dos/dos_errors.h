#pragma once

#include <cstdint>
#include <string>

namespace platform {

// DOS error codes, as interrupt 21h gives them in AX with the carry flag set.
namespace DOS_Error {
inline constexpr uint16_t Invalid_Function = 1;
inline constexpr uint16_t File_Not_Found = 2;
inline constexpr uint16_t Path_Not_Found = 3;
inline constexpr uint16_t Too_Many_Open_Files = 4;
inline constexpr uint16_t Access_Denied = 5;
inline constexpr uint16_t Invalid_Handle = 6;
inline constexpr uint16_t Invalid_Memory_Address = 9;
inline constexpr uint16_t Invalid_Drive = 15;
inline constexpr uint16_t No_More_Files = 18;
inline constexpr uint16_t General_Failure = 31;
}  // namespace DOS_Error

// The error as a user reads it: "access denied", or "DOS error N" for a code DOS has no
// name for here.
std::string DOS_Error_Text(uint16_t dos_error);

}  // namespace platform
