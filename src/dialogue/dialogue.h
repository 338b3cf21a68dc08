#pragma once

#include <cstdint>
#include <string>

#include "units/lstring.h"
#include "volume/volume.h"

namespace dialogue {

// The dialogue's program-wide variables, one set per run.
struct Dialogue {
    explicit Dialogue(volume::Volume& volume) : Volume(volume) {}

    volume::Volume& Volume;
    bool Quit = false;
    uint8_t Selection = 0;
    units::LString<80> Default_Path;
    units::LString<80> DOS_Name;
    units::LString<15> PSys_Name;
    uint16_t Entry_Index = 0;
};

// Title box, title lines, default drive and path, then the menu.
void Show_Title(Dialogue& d);
// Blanks the menu window and writes the menu and the selection prompt.
void Show_Menu(Dialogue& d);

// Asks for drive A or B until one is typed; sets Source_Drive.
void Ask_Drive(Dialogue& d);
// What a listing shows: the listing modes 0, 1 and 2.
enum class Listing : uint8_t { Text_Files = 0, Data_Files = 1, All_Files = 2 };
void List_Directory(Dialogue& d, Listing mode);

// Which converter a single-file dialogue hands its file to: menu item 1 or 2.
enum class Conversion_Kind : uint8_t { Text, Data };
void Convert_One_File(Dialogue& d, Conversion_Kind kind);
// Menu item 3.
void Convert_All_Files(Dialogue& d);

bool DOS_Name_Free(Dialogue& d, const units::LString<80>& name);

// After a conversion that reported a problem: " Press return key to continue" and a wait,
// so the message stays readable before the dialogue blanks it.
void Pause_If_Problem(Dialogue& d, uint8_t row, uint8_t column);
// The same pause on the line below the conversion's messages (the cursor's line when the
// cursor stands at its start), no higher than lowest_row.
void Pause_Below_Messages(Dialogue& d, uint8_t lowest_row, uint8_t column);

// The first character of a typed line, 0 for an empty line.
uint8_t Read_Answer(Dialogue& d);
bool Is_Yes(uint8_t answer);

// Start-up (units initialised, title drawn), the main loop, and the ending (screen
// cleared, cursor at the upper left corner). End of input ends it as item 5 does.
// Returns the exit status: 0, or 1 after the fatal stop, whose message stays on the
// screen; stop_note then receives a line that names the file being converted and why it
// stopped, for standard error once the screen is done with.
int Run_Menu_Program(volume::Volume& volume, std::string* stop_note = nullptr);

}  // namespace dialogue

namespace dialogue {

// The menu program as the host starts it: psconv [-a IMAGE] [-b IMAGE] [--format F]
// [--order ORDER] [--help] [--version]. Images are opened, and their volumes' shapes found,
// before the screen is touched; a refusal (a volume larger than the floppy among them) is
// one line on standard error and exit status 2, a shape not verified one line too.
int Menu_Program_Main(int argc, char** argv);

}  // namespace dialogue
