#include "cli/entry_facts.h"

#include <cstdio>

#include "cli/text_out.h"
#include "volume/directory.h"
#include "volume/p_date.h"
#include "volume/shape.h"

namespace cli {

std::string Shape_Line(const volume::Opened_Volume& opened) {
    const volume::Volume_Shape& shape = opened.Shape;
    std::string line = std::to_string(shape.Blocks) + " blocks";
    if (shape.Image_Blocks < shape.Blocks)
        line += " (the image holds " + std::to_string(shape.Image_Blocks) + ")";
    return line + ", " + volume::Reading_Text(opened.Image, shape.Reading) + ", " +
           volume::Verdict_Text(shape);
}

namespace {

// What a header says its data holds, in words and as JSON names it.
struct Data_Words {
    const char* Text;
    const char* Json;
};
Data_Words Words_Of(image::Header_Data data) {
    switch (data) {
        case image::Header_Data::Dos_33_Order:
            return {"DOS 3.3 order", "dos33"};
        case image::Header_Data::Prodos_Order:
            return {"ProDOS order", "prodos"};
        case image::Header_Data::Nibbles:
            return {"nibbles", "nibbles"};
    }
    return {"", ""};
}

std::string Header_Json(const image::Image_Header& h) {
    return ", \"header\": {\"format\": \"" + std::string(h.Format) +
           "\", \"creator\": " + Json_Disk_String(h.Creator) + ", \"data\": \"" +
           Words_Of(h.Data).Json +
           "\", \"write_protected\": " + (h.Write_Protected ? "true" : "false") +
           ", \"volume_number\": " + (h.Volume_Number ? std::to_string(*h.Volume_Number) : "null") +
           "}";
}

}  // namespace

std::string Shape_Json(const volume::Opened_Volume& opened) {
    const volume::Volume_Shape& shape = opened.Shape;
    return ", \"blocks\": " + std::to_string(shape.Blocks) +
           ", \"image_blocks\": " + std::to_string(shape.Image_Blocks) + ", \"order\": \"" +
           volume::Reading_Name(shape.Reading) + "\"" +
           ", \"verified\": " + (shape.Verified ? "true" : "false") +
           ", \"verdict\": " + Json_Host_String(volume::Verdict_Text(shape)) +
           (opened.Image.Header ? Header_Json(*opened.Image.Header) : "");
}

std::string Header_Line(const volume::Opened_Volume& opened) {
    if (!opened.Image.Header)
        return {};
    const image::Image_Header& h = *opened.Image.Header;
    return std::string(h.Format) + " header: made by " + Shown(h.Creator) + ", " +
           Words_Of(h.Data).Text + ", " +
           (h.Volume_Number ? "volume " + std::to_string(*h.Volume_Number) : "no volume number") +
           (h.Write_Protected ? ", write-protected" : ", not write-protected");
}

std::string Volume_Title(const volume::Volume& v) {
    const auto date = Entry_Date(volume::Header(v.Directory).Date);
    return "volume " + Shown(volume::Volume_Name(v).View()) + (date ? ", dated " + *date : "");
}

std::string_view Class_Name(volume::File_Class c) {
    switch (c) {
        case volume::File_Class::TEXT:
            return "TEXT";
        case volume::File_Class::SASU:
            return "SASU";
        case volume::File_Class::SADA:
            return "SADA";
        case volume::File_Class::TASU:
            return "TASU";
        case volume::File_Class::TADA:
            return "TADA";
        case volume::File_Class::STSU:
            return "STSU";
        case volume::File_Class::STDA:
            return "STDA";
        case volume::File_Class::OTHER:
            return "OTHER";
    }
    return "OTHER";
}

std::string Kind_Name(int16_t kind) {
    static constexpr std::string_view Names[] = {"UNTYPED", "BAD",  "CODE", "TEXT",  "INFO",
                                                 "DATA",    "GRAF", "FOTO", "SECURE"};
    if (kind >= 0 && kind <= 8)
        return std::string(Names[kind]);
    return std::to_string(kind);
}

std::optional<long> Entry_Size(const volume::Directory_Entry& e) {
    if (e.End_Block <= e.First_Block || e.Last_Block_Bytes < 1 || e.Last_Block_Bytes > 512)
        return std::nullopt;
    return (long{e.End_Block} - e.First_Block - 1) * 512 + e.Last_Block_Bytes;
}

std::optional<std::string> Entry_Date(uint16_t word) {
    const auto date = volume::Decode_Date(word);
    if (!date)
        return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->Year, date->Month, date->Day);
    return std::string(text);
}

}  // namespace cli
