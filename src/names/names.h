#pragma once

// Names as both front ends treat them: upper-casing, the surplus dots of a DOS name, the
// DOS name derived from a p-System name, finding a directory entry by name, the file
// classes the conversions take, and the one check of a name used as a file of the output
// directory. Rules and examples: names-notes.md.

#include <cstdint>
#include <string_view>

#include "units/lstring.h"
#include "volume/directory.h"
#include "volume/volume.h"

namespace names {

// Every a to z becomes A to Z; every other byte stays, those above 127 too.
void Upcase_Name(uint8_t& length, uint8_t* chars);
template <std::size_t N>
void Upcase_Name(units::LString<N>& s) {
    Upcase_Name(s.Length, s.Chars.data());
}

// Removes every dot of the last path component (after the last \, / or :) that lies
// among the first length - 4 characters, so that the dot of an extension of up to three
// letters stays; "." and ".." components and directory names are left as typed.
void Strip_Dots(units::LString<80>& s);

// The DOS name made from a stored p-System name: RUN1.SASU gives RUN1.SAS (the last
// character goes), NOTES.TEXT gives NOTES.TXT; then the surplus dots go, so A.B.SADA gives
// AB.SAD. The case is kept as stored.
units::LString<80> Derived_DOS_Name(units::LString_Ref stored_name);

// The first entry, in directory order, whose stored name is byte for byte this one; 0 when
// none is.
uint16_t Find_Entry(const volume::Volume& v, std::string_view name);

// The scripted commands' look-up: the first entry whose stored name is this one byte for
// byte, else the first, in directory order, that is the same name without regard to the
// case of a to z (volume::Same_File_Name); 0 when none is. The menu keeps Find_Entry.
uint16_t Find_Entry_Any_Case(const volume::Volume& v, std::string_view name);

// The class the scripted commands convert a file as: TEXT for a file of kind TEXT,
// whatever its name ends in; otherwise the class of its name. The menu goes by the name
// alone (volume::Classify_Name).
volume::File_Class Command_Class(const volume::Directory_Entry& e);

// The DOS name the scripted commands derive for a file of Command_Class TEXT: a name
// ending in .TEXT in any case loses the E (NOTES.TEXT gives NOTES.TXT, hello.text gives
// hello.txt); any other name has .TXT added (SYSTEM.SYNTAX gives SYSTEMSYNTAX.TXT); then
// the surplus dots go. Files of the other classes take Derived_DOS_Name.
units::LString<80> Derived_Command_Name(const volume::Directory_Entry& e);

// The name of a file's raw copy: its stored name, case and dots kept, so that the copy is
// found again under the name the volume gives it. Check_Plain_Name decides whether it can
// be used.
units::LString<80> Raw_Copy_Name(units::LString_Ref stored_name);

// The six classes of data and setup files (SASU to STDA).
bool Is_Data_Class(volume::File_Class c);
bool Is_Text_Class(volume::File_Class c);

// Why a name may not be used as a plain file of the directory a conversion writes into.
enum class Name_Problem : uint8_t {
    None,
    Empty,
    Too_Long,           // more than the 80 characters of a DOS name
    Directory_Name,     // "." or ".."
    Path_Or_Drive,      // \ / or :
    Control_Character,  // below 20h, or 7Fh
    Wildcard,           // * or ?, which a delete would take as a pattern
    Refused_By_DOS,     // " + , ; < = > [ ] |
    Hidden,             // begins with a dot, which hides a host file (names from a disk)
};

// Where a name comes from. A name the user typed (get -o) may begin with a dot, as the
// user chose; one made from what a disk stores (a derived name, a raw copy's) may not: the
// empty name and .. of a damaged directory give .TXT, a file that the user's listing
// would not show.
enum class Name_Source : uint8_t { Typed, From_Disk };

Name_Problem Check_Plain_Name(std::string_view name, Name_Source source);

// The problem as the end of a sentence: "it holds a path separator or drive".
std::string_view Describe(Name_Problem problem);

}  // namespace names
