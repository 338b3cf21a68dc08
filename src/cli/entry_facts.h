#pragma once

// What a listing says of a directory entry, beyond its stored fields.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "volume/directory.h"
#include "volume/open_volume.h"
#include "volume/volume.h"

namespace cli {

// The volume's size, the reading it was read in and the verdict on it:
// "640 blocks, alternating order, verified by the contents of 3 files".
std::string Shape_Line(const volume::Opened_Volume& opened);
// The same for JSON, as fields to follow others: , "blocks": 640, "image_blocks": 640,
// "order": "alternating", "verified": true, "verdict": "...", and what the image's own
// header says, where it has one: "header": {"format": "2IMG", ...}.
std::string Shape_Json(const volume::Opened_Volume& opened);

// "volume DEMO, dated 1984-12-13" (the date of its header, read as a file's is), or without
// the date when it holds none.
std::string Volume_Title(const volume::Volume& v);
// What the image's own header says of the disk, shown as the listings show it ("2IMG header:
// made by CdrP, DOS 3.3 order, volume 254, write-protected"); empty when it has none.
std::string Header_Line(const volume::Opened_Volume& opened);

std::string_view Class_Name(volume::File_Class c);

// The p-System kind's name (UNTYPED to SECURE), or the number for any other word.
std::string Kind_Name(int16_t kind);

// Size in bytes of a sane entry: end after first, 1 to 512 bytes in the last block.
std::optional<long> Entry_Size(const volume::Directory_Entry& e);

// The p-System date word as YYYY-MM-DD (volume::Decode_Date); none for a zero word or a
// month or day that no calendar holds.
std::optional<std::string> Entry_Date(uint16_t word);

}  // namespace cli
