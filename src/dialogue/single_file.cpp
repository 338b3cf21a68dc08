// Menu items 1 and 2: one named p-System file to one named DOS file.
#include <string>

#include "convert/data_file.h"
#include "convert/text.h"
#include "dialogue/dialogue.h"
#include "dialogue/windows.h"
#include "names/names.h"
#include "units/console_io.h"
#include "volume/directory.h"

namespace dialogue {

bool DOS_Name_Free(Dialogue& d, const units::LString<80>& name) {
    uint8_t attribute = 0;
    uint16_t time = 0, date = 0, size_high = 0, size_low = 0;
    units::LString<12> found_name;
    // Mask 7: read-only, hidden and system files count too.
    d.Volume.Units.Direct.Find_File(name, 7, attribute, time, date, size_high, size_low, found_name,
                                    d.Volume.Io_Error);
    return d.Volume.Io_Error != 0;
}

void Pause_If_Problem(Dialogue& d, uint8_t row, uint8_t column) {
    if (!d.Volume.Conversion.Problem_Reported())
        return;
    units::Write_At(d.Volume.Units.Screen, row, column, " Press return key to continue");
    units::Read_Line(d.Volume.Units.Machine);
}

void Pause_Below_Messages(Dialogue& d, uint8_t lowest_row, uint8_t column) {
    if (!d.Volume.Conversion.Problem_Reported())
        return;
    uint8_t row = 0, cursor_column = 0;
    d.Volume.Units.Screen.Cursor_Position(row, cursor_column, true);
    if (cursor_column != 0) {
        if (row < 24) {
            ++row;
        } else {
            // A message ends on the last row: make room below it.
            units::Write_Line_End(d.Volume.Units.Machine);
        }
    }
    if (row < lowest_row)
        row = lowest_row;
    Pause_If_Problem(d, row, column);
}

namespace {

void Convert_Entry(Dialogue& d, Conversion_Kind kind) {
    if (kind == Conversion_Kind::Data) {
        convert::Convert_Data_File(d.Volume, d.DOS_Name, d.Entry_Index);
    } else {
        convert::Convert_Text_File(d.Volume, d.DOS_Name, d.Entry_Index);
    }
    // Rows 23 and 24 are blanked next; a problem's message must be read first.
    Pause_Below_Messages(d, 24, 0);
}

}  // namespace

void Convert_One_File(Dialogue& d, Conversion_Kind kind) {
    auto& screen = d.Volume.Units.Screen;
    auto& machine = d.Volume.Units.Machine;

    List_Directory(d, kind == Conversion_Kind::Data ? Listing::Data_Files : Listing::Text_Files);
    if (volume::File_Count(d.Volume) == 0 || d.Volume.Io_Error != 0) {
        Show_Title(d);
        return;
    }

    uint8_t answer = 0;
    do {
        Blank(screen, Dialogue_Rows);
        units::Write_At(screen, 22, 0, " UCSD p-System file to convert : ");
        d.PSys_Name.Assign(units::Read_Line(machine));
        names::Upcase_Name(d.PSys_Name);

        d.Entry_Index = names::Find_Entry(d.Volume, d.PSys_Name.View());
        if (d.Entry_Index != 0) {
            Blank(screen, Lower_Dialogue_Rows);
            units::Write_At(screen, 23, 0, " New DOS file name : ");
            d.DOS_Name.Assign(units::Read_Line(machine));
            names::Upcase_Name(d.DOS_Name);
            names::Strip_Dots(d.DOS_Name);

            if (DOS_Name_Free(d, d.DOS_Name)) {
                Convert_Entry(d, kind);
            } else {
                Blank(screen, First_Dialogue_Row);
                units::Write_At(screen, 22, 0, " WARNING - DOS file exists - continue (Y or N) ? ");
                if (Is_Yes(Read_Answer(d))) {
                    // Their outcomes are not looked at: the create reports what matters.
                    uint8_t attribute = 0;
                    d.Volume.Units.Filhan.Change_Attributes(d.DOS_Name, true, attribute,
                                                            d.Volume.Io_Error);
                    d.Volume.Units.Filhan.Delete_File(d.DOS_Name, d.Volume.Io_Error);
                    Convert_Entry(d, kind);
                }
            }
            Blank(screen, Lower_Dialogue_Rows);
            units::Write_At(screen, 23, 0, " Convert another file (Y or N) ? ");
        } else {
            Blank(screen, Dialogue_Rows);
            units::Write_At(screen, 22, 0, " Cannot find UCSD p_System file : ");
            units::Write_At(screen, 22, 34, d.PSys_Name);
            units::Write_At(screen, 23, 0, " Try again (Y or N) ? ");
        }
        answer = Read_Answer(d);
    } while (Is_Yes(answer));

    Show_Title(d);
}

}  // namespace dialogue
