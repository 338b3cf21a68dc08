#include "platform/code_page_437.h"

namespace platform {

namespace {

// Code page 437 from 80h to FFh.
constexpr char16_t High_Half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The glyphs the PC shows for the control bytes 01h to 1Fh, and 7Fh.
constexpr char16_t Low_Glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};

void Append_Utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The byte above 127 that shows code, or 0 when the code page has none.
uint8_t High_Byte_Of(char32_t code) {
    for (int i = 0; i < 128; ++i) {
        if (High_Half[i] == code)
            return static_cast<uint8_t>(0x80 + i);
    }
    return 0;
}

// The length of the UTF-8 sequence at text[at] and its character; 0 when none starts there
// (a stray continuation byte, a cut-off or overlong sequence, a surrogate).
std::size_t Decode(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

char32_t Cp437_Code(uint8_t byte) {
    if (byte < 0x20)
        return Low_Glyphs[byte];
    if (byte == 0x7F)
        return 0x2302;
    if (byte < 0x80)
        return byte;
    return High_Half[byte - 0x80];
}

std::string Cp437_To_Utf8(uint8_t byte) {
    std::string out;
    Append_Utf8(out, Cp437_Code(byte));
    return out;
}

namespace {

// Where the run of ASCII from at ends: it is the same in both encodings, and the whole of
// most names, so it goes across in one append.
std::size_t Ascii_End(std::string_view text, std::size_t at) {
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80)
        ++at;
    return at;
}

}  // namespace

std::string Utf8_To_Cp437(std::string_view utf8, bool keep_stray_bytes) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t plain = Ascii_End(utf8, at);
        out.append(utf8.substr(at, plain - at));
        at = plain;
        if (at == utf8.size())
            break;
        const auto byte = static_cast<unsigned char>(utf8[at]);
        char32_t code = 0;
        if (const std::size_t length = Decode(utf8, at, code)) {
            const uint8_t mapped = High_Byte_Of(code);
            out += mapped != 0 ? static_cast<char>(mapped) : '?';
            at += length;
        } else {
            out += keep_stray_bytes ? static_cast<char>(byte) : '?';
            ++at;
        }
    }
    return out;
}

std::string Host_Name_To_DOS(std::string_view host_name) {
    std::string name = Utf8_To_Cp437(host_name, false);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return name;
}

std::string DOS_Name_To_Host(std::string_view dos_name) {
    std::string out;
    out.reserve(dos_name.size());
    for (std::size_t at = 0; at < dos_name.size(); ++at) {
        const std::size_t plain = Ascii_End(dos_name, at);
        out.append(dos_name.substr(at, plain - at));
        at = plain;
        if (at == dos_name.size())
            break;
        Append_Utf8(out, High_Half[static_cast<unsigned char>(dos_name[at]) - 0x80]);
    }
    return out;
}

}  // namespace platform
