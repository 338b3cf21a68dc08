// Menu item 3: every data and setup file of the volume, under names derived from its own.
#include "convert/data_file.h"
#include "dialogue/dialogue.h"
#include "dialogue/windows.h"
#include "names/names.h"
#include "units/console_io.h"
#include "volume/directory.h"

namespace dialogue {

namespace {

void Blank_Menu_Window(Dialogue& d) {
    Blank(d.Volume.Units.Screen, Menu_Window);
}

// The batch works inside the menu window, but the echo of a long answer (the console
// shows up to 127 characters) runs on past it, over the box and the rows below: the whole
// title screen is drawn again, not the menu window alone, so that none of it stays. Where
// nothing ran over, the screen is what the menu alone would give.
void Show_The_Menu_Again(Dialogue& d) {
    Show_Title(d);
}

void Message_And_Menu(Dialogue& d, uint8_t row, std::string_view message) {
    auto& screen = d.Volume.Units.Screen;
    Blank_Menu_Window(d);
    units::Write_At(screen, row, 18, message);
    units::Write_At(screen, row + 2, 18, " Press return key to see menu");
    units::Read_Line(d.Volume.Units.Machine);
    Show_The_Menu_Again(d);
}

// The messages of the conversion start at the cursor; the pause goes below them.
void Convert_Entry(Dialogue& d) {
    convert::Convert_Data_File(d.Volume, d.DOS_Name, d.Entry_Index);
    Pause_Below_Messages(d, 13, 18);
}

}  // namespace

void Convert_All_Files(Dialogue& d) {
    auto& screen = d.Volume.Units.Screen;
    auto& machine = d.Volume.Units.Machine;
    bool any = false;

    Ask_Drive(d);
    volume::Read_Directory(d.Volume);
    if (d.Volume.Io_Error != 0) {
        units::Write_Text(machine, "ERROR  ");
        units::Write_Text(machine, units::Hex_Field(d.Volume.Disk.Disk_Status, 14));
        units::Write_Line_End(machine);
        return;
    }

    uint16_t count = volume::File_Count(d.Volume);
    if (count == 0) {
        Message_And_Menu(d, 12, " Directory is empty.");
        return;
    }

    for (d.Entry_Index = 1; d.Entry_Index <= count; ++d.Entry_Index) {
        volume::Directory_Entry entry = volume::Entry(d.Volume, d.Entry_Index);
        volume::File_Class file_class = volume::Classify_Name(entry.File_Name);
        if (!names::Is_Data_Class(file_class))
            continue;
        any = true;

        Blank_Menu_Window(d);
        units::Write_At(screen, 10, 18, " UCSD p-System file : ");
        units::Write_At(screen, 10, 40, entry.File_Name);
        d.DOS_Name = names::Derived_DOS_Name(entry.File_Name);
        units::Write_At(screen, 12, 18, " New DOS name : ");
        screen.Set_Cursor(12, 34);
        units::Write_Text(machine, d.DOS_Name);

        // The name comes from the disk, which a damaged or crafted image controls: it may
        // not reach outside the current directory.
        if (names::Check_Plain_Name(d.DOS_Name.View(), names::Name_Source::From_Disk) !=
            names::Name_Problem::None) {
            units::Write_At(screen, 14, 14, "Not a plain DOS file name - file passed over.");
            units::Write_At(screen, 16, 18, " Press return key to continue");
            units::Read_Line(machine);
            continue;
        }

        if (DOS_Name_Free(d, d.DOS_Name)) {
            Convert_Entry(d);
            continue;
        }
        screen.Set_Cursor(14, 14);
        units::Write_Text(machine, "WARNING - DOS file exists - continue (Y or N) ? ");
        uint8_t answer = Read_Answer(d);
        screen.Set_Cursor(15, 14);
        if (Is_Yes(answer)) {
            uint8_t attribute = 0;
            d.Volume.Units.Filhan.Change_Attributes(d.DOS_Name, true, attribute, d.Volume.Io_Error);
            d.Volume.Units.Filhan.Delete_File(d.DOS_Name, d.Volume.Io_Error);
            Convert_Entry(d);
        }
    }

    if (any) {
        Show_The_Menu_Again(d);
        return;
    }
    Message_And_Menu(d, 11, " No SETUP or DATA files found.");
}

}  // namespace dialogue
