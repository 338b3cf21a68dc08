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

// The p-System date word as YYYY-MM-DD: month in bits 0-3, day in bits 4-8, year - 1900
// in bits 9-15. A zero word is no date; a month or day out of range is no date either.
std::optional<std::string> Entry_Date(uint16_t word);

}  // namespace cli
