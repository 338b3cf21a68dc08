// psconv get: one file of a volume into a DOS file.
#include <string>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/output_place.h"
#include "cli/text_out.h"
#include "names/names.h"
#include "platform/code_page_437.h"
#include "volume/directory.h"

namespace cli {

int Run_Get(Session& s, const Options& o) {
    if (o.Blocks)
        return Run_Get_Blocks(s, o);
    const std::string& image = o.Operands[0];
    // The name as typed, in the code page 437 characters that names on the disk are made of.
    const std::string wanted = platform::Utf8_To_Cp437(o.Operands[1], true);

    const Output_Place place = Output_Place_Of(s, o);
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
        if (auto problem = names::Check_Plain_Name(dos_name.View(), names::Name_Source::From_Disk);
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
    if (result == Entry_Result::Done && s.Err_Is_Terminal)
        s.Say(image, stored, "wrote " + Written_Place(s, dos_name));
    return result == Entry_Result::Failed ? Exit_Failed : Exit_Done;
}

}  // namespace cli
