#include "cli/volume_json.h"

#include "cli/entry_facts.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

std::string Date_Json(uint16_t word) {
    const auto date = Entry_Date(word);
    return date ? "\"" + *date + "\"" : std::string("null");
}

}  // namespace

std::string Json_Image_Start(std::string_view image) {
    return "{\"schema\": " + std::to_string(Json_Schema_Version) +
           ", \"image\": " + Json_Host_String(image);
}

std::string Json_Image_Error(std::string_view image, std::string_view error) {
    return "  " + Json_Image_Start(image) + ", \"error\": " + Json_Host_String(error) + "}";
}

std::string Volume_Json(const volume::Volume& v, bool directory_read, std::string_view shape_json,
                        const volume::Volume_Usage& usage) {
    std::string out = "{\"name\": ";
    out += directory_read ? Json_Disk_String(volume::Volume_Name(v).View()) : "null";
    out += ", \"date\": ";
    out += directory_read ? Date_Json(volume::Header(v.Directory).Date) : "null";
    // Shape_Json's fields each begin with a comma.
    out += shape_json;
    out += ", \"file_count\": " + std::to_string(directory_read ? volume::File_Count(v) : 0);
    out += ", \"free_blocks\": " + std::to_string(usage.Free_Blocks);
    out += ", \"unused\": " + Json_Block_Ranges(usage.Unused) + "}";
    return out;
}

std::string File_Json_Fields(const volume::Volume& v, uint16_t entry) {
    const auto e = volume::Entry(v, entry);
    const auto size = Entry_Size(e);
    std::string out = "\"entry\": " + std::to_string(entry);
    out += ", \"name\": " + Json_Disk_String(e.File_Name.View());
    out += ", \"class\": \"" + std::string(Class_Name(volume::Classify_Name(e.File_Name))) + "\"";
    out += ", \"kind\": " + std::to_string(e.File_Kind);
    out += ", \"kind_name\": \"" + Kind_Name(e.File_Kind) + "\"";
    out += ", \"first_block\": " + std::to_string(e.First_Block);
    out += ", \"last_block\": " + std::to_string(e.End_Block - 1);
    out += ", \"last_block_bytes\": " + std::to_string(e.Last_Block_Bytes);
    out += ", \"size\": " + (size ? std::to_string(*size) : std::string("null"));
    out += ", \"date\": " + Date_Json(e.Date);
    return out;
}

}  // namespace cli
