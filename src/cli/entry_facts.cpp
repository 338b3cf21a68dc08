#include "cli/entry_facts.h"

#include <cstdio>

namespace cli {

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
    if (word == 0)
        return std::nullopt;
    unsigned month = word & 0x0F, day = (word >> 4) & 0x1F, year = 1900u + (word >> 9);
    if (month < 1 || month > 12 || day < 1)
        return std::nullopt;
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month, day);
    return std::string(text);
}

}  // namespace cli
