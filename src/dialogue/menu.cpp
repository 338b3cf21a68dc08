// The title screen, the menu and the main loop.
#include <string>

#include "convert/outcome_words.h"
#include "dialogue/dialogue.h"
#include "dialogue/windows.h"
#include "platform/code_page_437.h"
#include "units/console_io.h"
#include "volume/directory.h"

namespace dialogue {

namespace {

constexpr uint8_t Box_Row_Top = 3;
constexpr uint8_t Box_Row_Bottom = 19;
constexpr uint8_t Box_Column = 12;
constexpr std::size_t Box_Inside = 51;

// One edge row of the title box: left corner or side, 51 fill bytes, right corner or side.
void Write_Box_Row(Dialogue& d, uint8_t row, char left, char fill, char right) {
    char line[Box_Inside + 2];
    line[0] = left;
    for (std::size_t i = 1; i <= Box_Inside; ++i)
        line[i] = fill;
    line[Box_Inside + 1] = right;
    auto& machine = d.Volume.Units.Machine;
    d.Volume.Units.Screen.Set_Cursor(row, Box_Column);
    units::Write_Text(machine, std::string_view(line, sizeof line));
    units::Write_Line_End(machine);
}

// The ending of item 5, also taken when standard input ends at a question.
void End_Screen(Dialogue& d) {
    d.Volume.Units.Screen.Clear_Screen();
    d.Volume.Units.Screen.Set_Cursor(0, 0);
}

// Code page 437 bytes (a name from the disk or as typed) for a line on the host's terminal.
std::string Host_Text(std::string_view bytes) {
    std::string text;
    for (const char c : bytes)
        text += platform::Cp437_To_Utf8(static_cast<uint8_t>(c));
    return text;
}

// The file whose conversion came to the fatal stop, and why.
std::string Stop_Note(Dialogue& d) {
    const volume::Directory_Entry entry = volume::Entry(d.Volume, d.Entry_Index);
    return "psconv: " + Host_Text(entry.File_Name.View()) + ": " +
           convert::Too_Short_Text(d.Volume.Conversion.Outcome, d.Selection == '1', entry,
                                   Host_Text(d.DOS_Name.View()));
}

}  // namespace

uint8_t Read_Answer(Dialogue& d) {
    std::string line = units::Read_Line(d.Volume.Units.Machine);
    return line.empty() ? 0 : static_cast<uint8_t>(line[0]);
}

bool Is_Yes(uint8_t answer) {
    return answer == 'Y' || answer == 'y';
}

void Show_Title(Dialogue& d) {
    auto& screen = d.Volume.Units.Screen;
    screen.Clear_Screen();

    Write_Box_Row(d, Box_Row_Top, '\xC9', '\xCD', '\xBB');
    for (uint8_t row = Box_Row_Top + 1; row < Box_Row_Bottom; ++row) {
        Write_Box_Row(d, row, '\xBA', ' ', '\xBA');
    }
    Write_Box_Row(d, Box_Row_Bottom, '\xC8', '\xCD', '\xBC');

    units::Write_At(screen, 5, 18, "UCSD p-System to DOS file conversion");
    units::Write_At(screen, 6, 18, "               For");
    units::Write_At(screen, 7, 18, "   Zentravo Data and Setup files");
    units::Write_At(screen, 8, 18, "           Version 1.0");

    // On failure the path of the previous call stays on show.
    d.Volume.Units.Direct.Get_Path(0, d.Default_Path, d.Volume.Io_Error);
    units::Write_At(screen, 23, 0, "Default drive and path : ");
    if (d.Default_Path.Length > 54)
        screen.Set_Cursor(24, 0);
    units::Write_Text(d.Volume.Units.Machine, d.Default_Path);

    Show_Menu(d);
}

void Show_Menu(Dialogue& d) {
    auto& screen = d.Volume.Units.Screen;
    Blank(screen, Menu_Window);
    units::Write_At(screen, 10, 18, " Selections");
    units::Write_At(screen, 11, 18, "     1  -  Convert a single TEXT file.");
    units::Write_At(screen, 12, 18, "     2  -  Convert a single VEXA file.");
    units::Write_At(screen, 13, 18, "     3  -  Convert all VEXA files.");
    units::Write_At(screen, 14, 18, "     4  -  Directory of p-System files.");
    units::Write_At(screen, 15, 18, "     5  -  Quit.");
    units::Write_At(screen, 17, 18, "  Your Selection ? ");
}

int Run_Menu_Program(volume::Volume& volume, std::string* stop_note) {
    volume.Units.Initialise();
    Dialogue d(volume);
    try {
        d.Quit = false;
        Show_Title(d);
        while (!d.Quit) {
            d.Selection = Read_Answer(d);
            switch (d.Selection) {
                case '1':
                    Convert_One_File(d, Conversion_Kind::Text);
                    break;
                case '2':
                    Convert_One_File(d, Conversion_Kind::Data);
                    break;
                case '3':
                    Convert_All_Files(d);
                    break;
                case '4':
                    List_Directory(d, Listing::All_Files);
                    units::Write_At(volume.Units.Screen, 24, 21, "Press return key to see menu");
                    units::Read_Line(volume.Units.Machine);
                    Show_Title(d);
                    break;
                case '5':
                    d.Quit = true;
                    break;
                default:
                    // Nothing is erased: the rejected answer is typed over.
                    volume.Units.Screen.Set_Cursor(17, 37);
                    break;
            }
        }
    } catch (const platform::End_Of_Input&) {
        // No one is left to answer: end as item 5 does.
    } catch (const volume::Fatal_Stop& stop) {
        // Its message must stay on the screen.
        if (stop_note != nullptr)
            *stop_note = Stop_Note(d);
        return stop.Exit_Status;
    }
    End_Screen(d);
    return 0;
}

}  // namespace dialogue
