#include "cli/text_out.h"

#include <cstdint>
#include <cstdio>

#include "platform/code_page_437.h"

namespace cli {

namespace {

void Json_Escape_Code(std::string& out, uint32_t code) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(code));
    out += hex;
}

}  // namespace

std::string Shown(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c == 0) {
            out += "\\0";
        } else {
            out += platform::Cp437_To_Utf8(c);
        }
    }
    return out;
}

std::string Shown_Path(std::string_view path) {
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Json_Disk_String(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            Json_Escape_Code(out, c);
        } else if (c >= 0x80) {
            Json_Escape_Code(out, platform::Cp437_Code(c));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Json_Host_String(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            Json_Escape_Code(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace cli
