#pragma once

// What a listing says of a directory entry, beyond its stored fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "volume/directory.h"

namespace cli {

std::string_view Class_Name(volume::File_Class c);

// The p-System kind's name (UNTYPED to SECURE), or the number for any other word.
std::string Kind_Name(int16_t kind);

// Size in bytes of a sane entry: end after first, 1 to 512 bytes in the last block.
std::optional<long> Entry_Size(const volume::Directory_Entry& e);

// The p-System date word as YYYY-MM-DD (volume::Decode_Date); none for a zero word or a
// month or day that no calendar holds.
std::optional<std::string> Entry_Date(uint16_t word);

}  // namespace cli
