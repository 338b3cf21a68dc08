// The source drive question and the directory listing.
#include "dialogue/dialogue.h"
#include "names/names.h"
#include "units/console_io.h"
#include "volume/directory.h"

namespace dialogue {

void Ask_Drive(Dialogue& d) {
    auto& screen = d.Volume.Units.Screen;
    units::Write_At(screen, 17, 15, "Which drive (A, B) is UCSD p-System disk in ? ");
    for (;;) {
        uint8_t answer = Read_Answer(d);
        if (answer == 'a' || answer == 'A' || answer == 'b' || answer == 'B') {
            d.Volume.Disk.Source_Drive = static_cast<uint16_t>(answer % 16 - 1);
            return;
        }
        screen.Set_Cursor(17, 61);
    }
}

void List_Directory(Dialogue& d, Listing mode) {
    auto& screen = d.Volume.Units.Screen;
    Ask_Drive(d);
    screen.Clear_Screen();
    screen.Set_Cursor(0, 0);
    volume::Read_Directory(d.Volume);
    screen.Clear_Screen();
    screen.Set_Cursor(0, 0);

    units::Write_At(screen, 0, 0, "                   Directory of : ");
    units::Write_Text(d.Volume.Units.Machine, volume::Volume_Name(d.Volume));

    uint8_t list_row = 2;
    uint8_t list_column = 0;
    uint16_t count = volume::File_Count(d.Volume);
    if (count == 0 || d.Volume.Io_Error != 0) {
        units::Write_At(screen, 23, 21, " Directory is empty.");
        return;
    }
    for (uint16_t index = 1; index <= count; ++index) {
        volume::Directory_Entry entry = volume::Entry(d.Volume, index);
        volume::File_Class file_class = volume::Classify_Name(entry.File_Name);
        bool is_text = names::Is_Text_Class(file_class);
        bool is_data = names::Is_Data_Class(file_class);
        bool listed =
            (is_data && mode != Listing::Text_Files) || (is_text && mode != Listing::Data_Files);
        if (!listed)
            continue;
        units::Write_At(screen, list_row, list_column, entry.File_Name);
        if (list_column == 60) {
            ++list_row;
            list_column = 0;
        } else {
            list_column += 20;
        }
    }
}

}  // namespace dialogue
