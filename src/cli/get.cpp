// psconv get: one file of a volume into a DOS file.
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/text_out.h"
#include "names/names.h"
#include "volume/directory.h"

namespace cli {

namespace {

// Where the output goes: -o names a file, or a directory (existing, or written with a
// trailing slash) for the derived name; without -o the derived name where psconv started.
struct Output_Place {
    std::string Directory;
    std::string Name;  // empty for the derived name
};

Output_Place Place_Of(Session& s, const Options& o) {
    Output_Place place{s.Absolute("."), {}};
    if (!o.Output)
        return place;
    const std::string absolute = s.Absolute(*o.Output);
    platform::Host_Files::File_Status status;
    if ((s.Files.Status(absolute, status) == 0 && status.Is_Directory) ||
        o.Output->ends_with('/')) {
        place.Directory = absolute;
        return place;
    }
    const std::filesystem::path path(absolute);
    place.Name = path.filename().string();
    if (auto problem = names::Check_Plain_Name(place.Name); problem != names::Name_Problem::None)
        throw Usage_Error{"cannot write " + Shown_Path(*o.Output) + ": " +
                          std::string(names::Describe(problem))};
    place.Directory = path.parent_path().string();
    return place;
}

}  // namespace

int Run_Get(Session& s, const Options& o) {
    const std::string& image = o.Operands[0];
    const std::string& wanted = o.Operands[1];

    const Output_Place place = Place_Of(s, o);
    std::string error;
    if (!s.Load(image, o.Image, error)) {
        s.Say_Image_Error(image, error);
        return Exit_Failed;
    }
    const uint16_t index = names::Find_Entry_Any_Case(s.Volume, wanted);
    if (index == 0) {
        s.Say(image, wanted, "no such file on the volume");
        return Exit_Failed;
    }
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
    if (place.Name.empty()) {
        dos_name =
            o.Raw ? names::Raw_Copy_Name(entry.File_Name) : names::Derived_Command_Name(entry);
        if (auto problem = names::Check_Plain_Name(dos_name.View());
            problem != names::Name_Problem::None) {
            s.Say(image, stored,
                  std::string(o.Raw ? "the stored name, " : "the name derived from the disk, ") +
                      Shown(dos_name.View()) +
                      ", is not used: " + std::string(names::Describe(problem)) + " (give -o)");
            return Exit_Failed;
        }
    }
    if (auto why = s.Usable_Directory(place.Directory); !why.empty()) {
        s.Say(image, stored, "cannot write into " + Shown_Path(place.Directory) + ": " + why);
        return Exit_Failed;
    }
    s.Write_Into(place.Directory);
    const auto result = Convert_Entry(s, image, index, conversion, dos_name, Existing_Policy(o));
    return result == Entry_Result::Failed ? Exit_Failed : Exit_Done;
}

}  // namespace cli
