#include "cli/damaged_copy.h"

#include <cstdio>

#include "cli/text_out.h"
#include "image/mapfile.h"
#include "platform/dos/dos_names.h"
#include "psconv_version.h"

namespace cli {

namespace {

constexpr int Ranges_Named = 4;

std::string Blocks_Text(const volume::Damaged_Bytes& d) {
    if (d.First_Block == d.Last_Block)
        return "block " + std::to_string(d.First_Block);
    return "blocks " + std::to_string(d.First_Block) + " to " + std::to_string(d.Last_Block);
}

std::string Status_Text(const volume::Damaged_Bytes& d) {
    char text[24];
    std::snprintf(text, sizeof text, "BIOS status %02Xh", d.BIOS_Status);
    return text;
}

}  // namespace

std::string Damaged_Name(std::string_view host_name, int n) {
    std::string name(host_name);
    name += Damaged_Mark;
    if (n > 1)
        name.append("-").append(std::to_string(n));
    return name;
}

bool Is_Damaged_Copy_Of(std::string_view name, std::string_view host_name) {
    const std::size_t stem = host_name.size() + Damaged_Mark.size();
    if (name.size() < stem ||
        !platform::DOS_Same_Name(name.substr(0, host_name.size()), host_name) ||
        !platform::DOS_Same_Name(name.substr(host_name.size(), Damaged_Mark.size()),
                                 Damaged_Mark)) {
        return false;
    }
    std::string_view rest = name.substr(stem);
    if (rest.size() >= Map_Mark.size() &&
        platform::DOS_Same_Name(rest.substr(rest.size() - Map_Mark.size()), Map_Mark)) {
        rest.remove_suffix(Map_Mark.size());
    }
    if (rest.empty())
        return true;
    // "-N", N from 2.
    if (rest.size() < 2 || rest[0] != '-' || rest[1] == '0')
        return false;
    for (const char c : rest.substr(1)) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Every name of the directory is looked at after every sound file: most are too short to
// be a copy's, told so here without a call.
std::vector<std::string> Damaged_Copies_Of(const std::vector<std::string>& names,
                                           std::string_view host_name) {
    std::vector<std::string> copies;
    for (const std::string& name : names) {
        if (name.size() >= host_name.size() + Damaged_Mark.size() &&
            Is_Damaged_Copy_Of(name, host_name))
            copies.push_back(name);
    }
    return copies;
}

std::string Damage_Map(const volume::Conversion_Outcome& o, const Map_Source& source) {
    std::vector<std::string> comments = {
        "Mapfile of a damaged conversion, in the form of GNU ddrescue's: '+' marks the",
        "bytes converted from blocks that read, '-' those made from a block that did not",
        "read (its bytes read as zeros). In a data file, what follows a field that was",
        "read as zeros (a count, a length) is laid out by what that field held."};
    std::string written = "Written by psconv " + std::string(build_info::Version) + " from " +
                          Shown(source.File) + " of " + Shown_Path(source.Image);
    if (source.Entry != nullptr) {
        written += " (blocks " + std::to_string(source.Entry->First_Block) + " to " +
                   std::to_string(source.Entry->End_Block - 1) + ")";
    }
    comments.push_back(written);
    if (source.Text_Of_Zeros)
        comments.push_back(
            "Its text on the volume holds no character, only zeros: nothing came out of it.");
    std::vector<image::Mapfile_Run> runs;
    const uint32_t size = o.Bytes_Out;
    uint32_t at = 0;
    for (int i = 0; i < o.Damaged_Count; ++i) {
        const volume::Damaged_Bytes& d = o.Damaged[i];
        const bool joined = o.Ranges_Joined && i == o.Damaged_Count - 1;
        std::string comment = Blocks_Text(d) + ": " + Status_Text(d);
        if (joined) {
            comment = Blocks_Text(d) +
                      ": the rest of the unreadable blocks, and those that read among them";
        }
        if (d.End_Byte == d.First_Byte) {
            runs.push_back({at, 0, '-', comment + "; no byte of the output came from it"});
            continue;
        }
        if (d.First_Byte > at)
            runs.push_back({at, d.First_Byte - at, '+'});
        runs.push_back({d.First_Byte, d.End_Byte - d.First_Byte, '-', comment});
        at = d.End_Byte;
    }
    if (size > at)
        runs.push_back({at, size - at, '+'});
    return image::Mapfile_Text(comments, runs);
}

std::string Damaged_Bytes_Text(const volume::Conversion_Outcome& o) {
    std::string text;
    int named = 0, more = 0;
    for (int i = 0; i < o.Damaged_Count; ++i) {
        const volume::Damaged_Bytes& d = o.Damaged[i];
        if (d.End_Byte == d.First_Byte)
            continue;
        if (named == Ranges_Named) {
            ++more;
            continue;
        }
        if (named++ > 0)
            text += ", ";
        text += "bytes " + std::to_string(d.First_Byte) + " to " + std::to_string(d.End_Byte - 1) +
                " (" + Blocks_Text(d) + ")";
    }
    if (more > 0)
        text += ", and " + std::to_string(more) + (more == 1 ? " range more" : " ranges more");
    return text;
}

}  // namespace cli
