#pragma once

// The JSON of a volume and its files that list and check both write: one object per image,
// of the schema docs/cli.md describes ("schema": 1), whose volume object and whose files'
// fields are the same in both commands; check adds fields of its own after them.

#include <string>
#include <string_view>

#include "volume/usage.h"
#include "volume/volume.h"

namespace cli {

// The version of the schema, in every image's object: it grows when a field changes meaning
// or goes, not when one is added.
inline constexpr int Json_Schema_Version = 1;

// {"schema": 1, "image": "...": the start of an image's object, to which the other fields
// are added.
std::string Json_Image_Start(std::string_view image);

// The object of an image that could not be used, indented for the array of images.
std::string Json_Image_Error(std::string_view image, std::string_view error);

// The volume's object: name and date (null where the directory was not read), how it was
// read (shape_json, Shape_Json's fields), its file count, free blocks and unused regions.
std::string Volume_Json(const volume::Volume& v, bool directory_read, std::string_view shape_json,
                        const volume::Volume_Usage& usage);

// The fields of one file, entry of the directory, without the braces: its entry, name,
// class, kind, blocks (first and last, both included), bytes in the last block, size and
// date.
std::string File_Json_Fields(const volume::Volume& v, uint16_t entry);

}  // namespace cli
