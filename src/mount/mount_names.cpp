#include "mount/mount_names.h"

#include <set>
#include <string_view>

#include "names/names.h"
#include "platform/code_page_437.h"

namespace mount {

namespace {

// The bytes that keep a name from being a plain one anywhere in it (names::Check_Plain_Name),
// and % itself, so that an escaped name reads back one way only.
bool Needs_Escape(uint8_t byte) {
    constexpr std::string_view Refused = "/\\:*?\"+,;<=>[]|%";
    return byte < 0x20 || byte == 0x7F || Refused.find(static_cast<char>(byte)) != Refused.npos;
}

std::string Escaped(std::string_view dos_name) {
    if (dos_name.empty())
        return "%";
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (std::size_t i = 0; i < dos_name.size(); ++i) {
        const auto byte = static_cast<uint8_t>(dos_name[i]);
        if (Needs_Escape(byte) || (i == 0 && byte == '.')) {
            escaped += '%';
            escaped += Hex[byte >> 4];
            escaped += Hex[byte & 0xF];
        } else {
            escaped += static_cast<char>(byte);
        }
    }
    return escaped;
}

// name with ~n before its extension: the last dot that is not the first character.
std::string Numbered(const std::string& name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::size_t at = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return name.substr(0, at) + "~" + std::to_string(n) + name.substr(at);
}

}  // namespace

std::string Host_Name(std::string_view dos_name) {
    const bool plain = names::Check_Plain_Name(dos_name, names::Name_Source::From_Disk) ==
                       names::Name_Problem::None;
    return platform::DOS_Name_To_Host(plain ? std::string(dos_name) : Escaped(dos_name));
}

void Tell_Apart(std::vector<std::string>& names) {
    // A later file's number never takes a name that a file of the folder has as its own.
    std::set<std::string> taken(names.begin(), names.end());
    std::set<std::string> kept;
    for (std::string& name : names) {
        if (kept.insert(name).second)
            continue;
        int n = 2;
        while (taken.contains(Numbered(name, n)))
            ++n;
        name = Numbered(name, n);
        taken.insert(name);
        kept.insert(name);
    }
}

}  // namespace mount
