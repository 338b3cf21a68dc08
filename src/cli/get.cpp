// psconv get: files of a volume, named or matched by patterns, each into a DOS file (or one
// into a stream).
#include <algorithm>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/output_place.h"
#include "cli/text_out.h"
#include "names/name_patterns.h"
#include "names/names.h"
#include "platform/code_page_437.h"
#include "volume/directory.h"

namespace cli {

namespace {

// The entries the names give, each once, in the order of the first name that gives it; a
// name that gives none is said. A name is first a stored name (exactly, else without regard
// to case), then a pattern.
std::vector<uint16_t> Entries_Named(Session& s, const std::string& image,
                                    const std::vector<std::string>& typed, bool& all_found) {
    std::vector<uint16_t> entries;
    all_found = true;
    for (std::size_t i = 1; i < typed.size(); ++i) {
        // The name as typed, in the code page 437 characters that names on the disk are made
        // of.
        const std::string wanted = platform::Utf8_To_Cp437(typed[i], true);
        std::vector<uint16_t> found;
        if (const uint16_t index = names::Find_Entry_Any_Case(s.Volume, wanted))
            found.push_back(index);
        else if (names::Is_Name_Pattern(wanted))
            found = names::Entries_Matching(s.Volume, wanted);
        if (found.empty()) {
            s.Say(image, wanted,
                  names::Is_Name_Pattern(wanted) ? "no file on the volume matches it"
                                                 : "no such file on the volume");
            all_found = false;
        }
        for (const uint16_t index : found) {
            if (std::find(entries.begin(), entries.end(), index) == entries.end())
                entries.push_back(index);
        }
    }
    return entries;
}

int Get_Entry(Session& s, const std::string& image, uint16_t index, const Output_Place& place,
              const Options& o) {
    const auto entry = volume::Entry(s.Volume, index);
    const std::string stored(entry.File_Name.View());
    const auto file_class = names::Command_Class(entry);
    Conversion conversion = Conversion::Raw;
    if (!o.Raw) {
        if (!names::Is_Text_Class(file_class) && !names::Is_Data_Class(file_class)) {
            s.Say(image, stored,
                  "neither a TEXT file nor a data or setup file; not converted (--raw copies "
                  "its bytes)");
            return Exit_Failed;
        }
        conversion = names::Is_Text_Class(file_class) ? Conversion::Text : Conversion::Data;
    }
    units::LString<80> dos_name(place.Name);
    // A stream has no name on the host, derived or not.
    if (place.Name.empty() && place.Stream_Fd < 0 && place.Stream_Error.empty()) {
        dos_name =
            o.Raw ? names::Raw_Copy_Name(entry.File_Name) : names::Derived_Command_Name(entry);
        if (auto problem = names::Check_Plain_Name(dos_name.View(), names::Name_Source::From_Disk);
            problem != names::Name_Problem::None) {
            s.Say(image, stored,
                  std::string(o.Raw ? "the stored name, " : "the name derived from the disk, ") +
                      Shown(dos_name.View()) +
                      ", is not used: " + std::string(names::Describe(problem)) + " (give -o)");
            return Exit_Failed;
        }
    }
    return Write_To_Place(s, image, {stored, stored}, index, conversion, place, dos_name, o);
}

}  // namespace

int Run_Get(Session& s, const Options& o) {
    if (o.Blocks)
        return Run_Get_Blocks(s, o);
    const std::string& image = o.Operands[0];
    const Output_Place place = Output_Place_Of(s, o);
    const Stream_Guard stream_guard(s.Files, place);
    if (o.Directory) {
        if (const int error = s.Make_Directories(place.Directory)) {
            s.Say(place.Directory, "", "not usable as the output directory: " + Host_Cause(error));
            return Exit_Failed;
        }
    }
    std::string error;
    if (!s.Load(image, o.Image, error)) {
        s.Say_Image_Error(image, error);
        return Exit_Failed;
    }
    bool all_found = true;
    const std::vector<uint16_t> entries = Entries_Named(s, image, o.Operands, all_found);
    // One name with -o, but a pattern that gives several files: none is written.
    if (o.Output && entries.size() > 1) {
        s.Say(image, platform::Utf8_To_Cp437(o.Operands[1], true),
              "matches " + std::to_string(entries.size()) +
                  " files, and -o writes one (-C DIR writes them all)");
        return Exit_Usage;
    }
    bool failed = !all_found, damaged = false;
    for (const uint16_t index : entries) {
        const int status = Get_Entry(s, image, index, place, o);
        failed = failed || status == Exit_Failed;
        damaged = damaged || status == Exit_Damaged;
    }
    return failed ? Exit_Failed : damaged ? Exit_Damaged : Exit_Done;
}

}  // namespace cli
