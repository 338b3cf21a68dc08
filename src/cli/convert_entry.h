#pragma once

// One entry of the loaded volume converted into a DOS file of the directory the session
// writes into (or into a stream), and the one line that says how it went when it did not
// go well. A sound conversion takes its name; a damaged one is kept apart beside it
// (damaged_copy.h); none replaces what it may not.

#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/outcome_text.h"
#include "cli/session.h"
#include "units/lstring.h"

namespace cli {

// What to do with an output file that exists already.
enum class Existing { Fail, Force, Skip };
Existing Existing_Policy(const Options& o);

// Why an existing entry under an output name is never replaced, whatever the options ("a
// directory", "a symbolic link to a device"), or empty when --force may replace it (a file,
// read-only too, or a link that leads nowhere or to a file).
std::string Never_Replaced(Session& s, const std::string& path,
                           const platform::Host_Files::File_Status& entry);

enum class Entry_Result { Done, Damaged, Skipped, Failed };
void Count(Session& s, Entry_Result result);

// dos_name has passed the plain name check already; here it is resolved as the DOS
// services resolve it, so that an existing file is found whatever its case.
Entry_Result Convert_Entry(Session& s, const std::string& image, uint16_t index,
                           Conversion conversion, const units::LString<80>& dos_name,
                           Existing policy);

// The same into an open stream (standard output, a pipe, a terminal, a device), which
// messages call shown: nothing on the host is made, replaced or removed for it.
Entry_Result Convert_Entry_To_Stream(Session& s, const std::string& image, uint16_t index,
                                     Conversion conversion, int fd, const std::string& shown);

}  // namespace cli
