#include "cli/outcome_text.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/dos/dos_errors.h"
#include "units/filhan.h"

namespace cli {

namespace {

std::string Status_Text(uint8_t status) {
    char text[24];
    std::snprintf(text, sizeof text, "BIOS status %02Xh", status);
    return text;
}

std::string Unreadable_Text(const volume::Conversion_Outcome& o) {
    const unsigned count = o.Unreadable_Count;
    std::string line = std::to_string(count) + (count == 1 ? " block" : " blocks") +
                       " of the file could not be read (";
    const unsigned listed = count < volume::Conversion_Outcome::Listed_Blocks
                                ? count
                                : volume::Conversion_Outcome::Listed_Blocks;
    for (unsigned i = 0; i < listed; ++i) {
        if (i > 0)
            line += ", ";
        line += "block " + std::to_string(o.Unreadable[i].Block) + ": " +
                Status_Text(o.Unreadable[i].BIOS_Status);
    }
    if (listed < count)
        line += ", and " + std::to_string(count - listed) + " more";
    return line + (count == 1 ? ") and was read as zeros" : ") and were read as zeros");
}

// The host's reason when it gave one, else what DOS said.
std::string Cause(const volume::Conversion_Outcome& o, units::Unit_Codes codes) {
    if (o.Host_Error != 0)
        return Host_Cause(o.Host_Error);
    return platform::DOS_Error_Text(units::DOS_Error_Of(codes, o.Unit_Error));
}

std::string Write_Cause(const volume::Conversion_Outcome& o) {
    if (o.Unit_Error != 0)
        return Cause(o, units::FILHAN::Write_Codes);
    // The host took only part of the block, which is how a full disk shows.
    const std::string taken = " (" + std::to_string(o.Write_Taken) + " of " +
                              std::to_string(o.Write_Asked) + " bytes taken)";
    return Host_Cause(o.Host_Error != 0 ? o.Host_Error : ENOSPC) + taken;
}

std::string Bad_Extent_Text(const volume::Directory_Entry& entry) {
    if (entry.End_Block < entry.First_Block)
        return "its directory entry says " + Reversed_Text(entry) + "; not copied";
    return "its directory entry puts it at blocks " + std::to_string(entry.First_Block) + " to " +
           std::to_string(entry.End_Block - 1) + ", which are not all on the volume; not copied";
}

std::string Refusal_Text(const volume::Conversion_Outcome& o,
                         const volume::Directory_Entry& entry) {
    switch (o.Why_Refused) {
        case volume::Refusal::Not_A_File:
            return "its kind word is " + std::to_string(entry.File_Kind) +
                   ", which is no file's (0 and 8 mark a directory); not converted";
        case volume::Refusal::Text_File:
            return "a TEXT file, not a data or setup file; not converted";
        case volume::Refusal::Bad_Extent:
            return Bad_Extent_Text(entry);
        case volume::Refusal::Bad_Last_Block:
            return "its directory entry gives " + std::to_string(entry.Last_Block_Bytes) +
                   " bytes in its last block (1 to 512 are possible); not copied";
        case volume::Refusal::No_Layout:
        case volume::Refusal::None:
            break;
    }
    return "neither a TEXT file nor a data or setup file; not converted";
}

}  // namespace

std::string Reversed_Text(const volume::Directory_Entry& entry) {
    return "its last block (" + std::to_string(entry.End_Block - 1) + ") comes before its first (" +
           std::to_string(entry.First_Block) + ")";
}

std::string Host_Cause(int host_errno) {
    if (host_errno == ENOSPC)
        return "the disk is full";
    if (host_errno == EFBIG)
        return "the file size limit is reached";
    return std::generic_category().message(host_errno);
}

bool Text_Of_Zeros(const volume::Conversion_Outcome& o, Conversion conversion,
                   const volume::Directory_Entry& entry) {
    // The text runs from the block after the two of the editor's header.
    const int32_t text_bytes =
        (int32_t{entry.End_Block} - entry.First_Block - 3) * 512 + int32_t{entry.Last_Block_Bytes};
    return conversion == Conversion::Text && o.Result == volume::Conversion_Result::Converted &&
           o.Unreadable_Count == 0 && o.Bytes_Out == 0 && text_bytes > 0;
}

std::string Damage_Text(const volume::Conversion_Outcome& o, Conversion conversion,
                        const volume::Directory_Entry& entry) {
    if (o.Unreadable_Count != 0)
        return Unreadable_Text(o);
    if (Text_Of_Zeros(o, conversion, entry)) {
        return "its text on the volume holds no character, only zeros (a file never written, "
               "or blocks that a copy of the disk filled with zeros), and converts to nothing";
    }
    return {};
}

std::string Outcome_Line(const volume::Conversion_Outcome& o, Conversion conversion,
                         const volume::Directory_Entry& entry, std::string_view output,
                         convert::Left_Under_Name left) {
    const bool stream = left == convert::Left_Under_Name::Stream;
    switch (o.Result) {
        case volume::Conversion_Result::Converted:
            return {};
        case volume::Conversion_Result::Refused:
            return Refusal_Text(o, entry);
        case volume::Conversion_Result::Create_Failed:
            return "cannot create " + std::string(output) + ": " +
                   Cause(o, units::FILHAN::Create_Codes);
        case volume::Conversion_Result::Write_Failed:
            return "writing " + std::string(output) + " failed after " +
                   std::to_string(o.Bytes_Out) + " bytes: " + Write_Cause(o) +
                   (stream ? std::string() : "; " + convert::Removal_Text(o, output, left));
        case volume::Conversion_Result::Close_Failed:
            return "writing " + std::string(output) + " failed at its close: " +
                   platform::DOS_Error_Text(
                       units::DOS_Error_Of(units::FILHAN::Close_Codes, o.Unit_Error)) +
                   "; nothing was written under its name";
        case volume::Conversion_Result::Source_Too_Short:
            return convert::Too_Short_Text(o, conversion == Conversion::Text, entry, output, left);
    }
    return {};
}

}  // namespace cli
