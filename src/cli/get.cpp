// psconv get: one file of a volume into a DOS file, or into a stream.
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
    const Stream_Guard stream_guard(s.Files, place);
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

}  // namespace cli
