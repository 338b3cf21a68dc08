#include "convert/output_file.h"

#include "units/console_io.h"
#include "units/units.h"

namespace convert {

void Report(volume::Volume& v, std::string_view text) {
    units::Write_At(v.Units.Screen, Message_Row, Message_Column, text);
    v.Conversion.Problem_Reported = true;
}

void Begin_Conversion(volume::Volume& v) {
    v.Conversion.Problem_Reported = false;
    v.Conversion.Write_Failed = false;
}

bool Create_Output(volume::Volume& v, units::LString_Ref dos_name) {
    v.Units.Filhan.Create_File(dos_name, 0, v.Conversion.Out_Handle, v.Io_Error);
    if (v.Io_Error == 0)
        return true;
    Report(v, " Cannot create DOS file.");
    return false;
}

void Remove_Output(volume::Volume& v, units::LString_Ref dos_name) {
    v.Units.Filhan.Close_File(v.Conversion.Out_Handle, v.Io_Error);
    v.Units.Filhan.Delete_File(dos_name, v.Io_Error);
}

void Finish_Output(volume::Volume& v, units::LString_Ref dos_name) {
    if (v.Conversion.Write_Failed) {
        Remove_Output(v, dos_name);
        Report(v, " DOS file write failed; file removed.");
        return;
    }
    v.Units.Filhan.Close_File(v.Conversion.Out_Handle, v.Io_Error);
}

}  // namespace convert
