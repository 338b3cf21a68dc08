#include "cli/text_out.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/code_page_437.h"

namespace cli {

namespace {

// \u and four hex digits, upper case: every code here is below 10000h.
void Json_Escape_Code(std::string& out, uint32_t code) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const char escape[] = {'\\',
                           'u',
                           Digits[(code >> 12) & 0xF],
                           Digits[(code >> 8) & 0xF],
                           Digits[(code >> 4) & 0xF],
                           Digits[code & 0xF]};
    out.append(escape, sizeof escape);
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

std::string Shell_Word(std::string_view bytes) {
    std::string word;
    bool plain = !bytes.empty();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) {
            word += '?';
            plain = false;
        } else if (c == '-' && i == 0) {
            word += "[-]";
            plain = false;
        } else if (c > 0x7F) {
            word += platform::Cp437_To_Utf8(c);
        } else {
            word += static_cast<char>(c);
            plain = plain && (std::isalnum(c) ||
                              std::string_view("._+,:@%^=/-").find(static_cast<char>(c)) !=
                                  std::string_view::npos);
        }
    }
    if (plain)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Shown_Padded(std::string_view bytes, std::size_t width) {
    std::string shown = Shown(bytes);
    std::size_t shown_width = 0;
    for (unsigned char c : bytes)
        shown_width += (c == 0) ? 2 : 1;
    if (shown_width < width)
        shown.append(width - shown_width, ' ');
    return shown;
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

std::string Json_Shown_String(std::string_view utf8) {
    std::string out = "\"";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = [&](std::size_t k) {
            return i + k < utf8.size() ? static_cast<uint32_t>(static_cast<uint8_t>(utf8[i + k]))
                                       : 0;
        };
        const uint32_t c = byte(0);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            Json_Escape_Code(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0) {
            // Shown writes characters of code page 437 alone: two or three bytes of UTF-8.
            Json_Escape_Code(out, (c & 0x1F) << 6 | (byte(1) & 0x3F));
            i += 2;
        } else {
            Json_Escape_Code(out, (c & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
            i += 3;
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

void Write_Json_Array(std::ostream& out, const std::vector<std::string>& objects) {
    out << "[";
    for (std::size_t i = 0; i < objects.size(); ++i)
        out << (i ? ",\n" : "\n") << objects[i];
    out << "\n]\n";
}

std::string Json_Block_Ranges(const std::vector<volume::Block_Range>& ranges) {
    std::string out = "[";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        out += (i ? ", " : "") + std::string("{\"first\": ") + std::to_string(ranges[i].First) +
               ", \"last\": " + std::to_string(ranges[i].Last) + "}";
    }
    return out + "]";
}

}  // namespace cli
