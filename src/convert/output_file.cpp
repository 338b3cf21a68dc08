#include "convert/output_file.h"

#include <string_view>

#include "units/console_io.h"
#include "units/units.h"

namespace convert {

namespace {

// Row and column of the converters' one-line messages, under the dialogue's questions.
constexpr uint8_t Message_Row = 12;
constexpr uint8_t Message_Column = 18;

constexpr std::string_view Directory_Message =
    "********   ERROR   (tried to write directory)  *********";

void Message(volume::Volume& v, std::string_view text) {
    units::Write_At(v.Units.Screen, Message_Row, Message_Column, text);
}

// The converters' messages, drawn from the outcome when a conversion ends. The block
// reader's lines and the fatal stop's are on the screen already, written as they happened.
void Show_Outcome(volume::Volume& v) {
    const volume::Conversion_Outcome& outcome = v.Conversion.Outcome;
    switch (outcome.Result) {
        case volume::Conversion_Result::Refused:
            switch (outcome.Why_Refused) {
                case volume::Refusal::Not_A_File:
                    units::Write_Text(v.Units.Machine, Directory_Message);
                    units::Write_Line_End(v.Units.Machine);
                    break;
                case volume::Refusal::Text_File:
                    Message(v, " User written file.");
                    break;
                case volume::Refusal::No_Layout:
                    Message(v, " Not a SETUP or DATA file.");
                    break;
                // Only the scripted commands' raw copy refuses these; it shows nothing.
                case volume::Refusal::Bad_Extent:
                case volume::Refusal::Bad_Last_Block:
                case volume::Refusal::None:
                    break;
            }
            break;
        case volume::Conversion_Result::Create_Failed:
            Message(v, " Cannot create DOS file.");
            break;
        case volume::Conversion_Result::Write_Failed:
        case volume::Conversion_Result::Close_Failed:
            Message(v, " DOS file write failed; file removed.");
            break;
        case volume::Conversion_Result::Converted:
        case volume::Conversion_Result::Source_Too_Short:
            break;
    }
}

}  // namespace

void Begin_Conversion(volume::Volume& v) {
    v.Conversion.Outcome = {};
}

void Refuse(volume::Volume& v, volume::Refusal why) {
    v.Conversion.Outcome.Result = volume::Conversion_Result::Refused;
    v.Conversion.Outcome.Why_Refused = why;
    Show_Outcome(v);
}

bool Create_Output(volume::Volume& v, units::LString_Ref dos_name) {
    v.Units.Filhan.Create_File(dos_name, 0, v.Conversion.Out_Handle, v.Io_Error);
    if (v.Io_Error == 0)
        return true;
    v.Conversion.Outcome.Result = volume::Conversion_Result::Create_Failed;
    v.Conversion.Outcome.Unit_Error = v.Io_Error;
    v.Conversion.Outcome.Host_Error = v.Units.Machine.DOS_Services.Host_Error();
    Show_Outcome(v);
    return false;
}

// Deleted while still open, so that the close never gives the incomplete file its name.
void Remove_Output(volume::Volume& v, units::LString_Ref dos_name) {
    v.Units.Filhan.Delete_File(dos_name, v.Io_Error);
    v.Conversion.Outcome.Output_Removed = v.Io_Error == 0;
    v.Units.Filhan.Close_File(v.Conversion.Out_Handle, v.Io_Error);
}

void Finish_Output(volume::Volume& v, units::LString_Ref dos_name) {
    v.Conversion.Outcome.End_Damaged(v.Conversion.Outcome.Bytes_Out);
    if (v.Conversion.Write_Failed()) {
        Remove_Output(v, dos_name);
        Show_Outcome(v);
        return;
    }
    // The file takes its name at the close; when it cannot, nothing is left of it.
    v.Units.Filhan.Close_File(v.Conversion.Out_Handle, v.Io_Error);
    if (v.Io_Error != 0) {
        v.Conversion.Outcome.Result = volume::Conversion_Result::Close_Failed;
        v.Conversion.Outcome.Unit_Error = v.Io_Error;
        v.Conversion.Outcome.Output_Removed = true;
        Show_Outcome(v);
    }
}

}  // namespace convert
