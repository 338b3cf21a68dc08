#pragma once

#include <string_view>

#include "platform/dos/host_files.h"

namespace platform {

// What an existing host entry (as Entry_Status gives it) is to the DOS services, decided
// here alone, for the DOS functions and for the scripted commands' messages. A plain file
// is a DOS file, a directory a DOS directory. A symbolic link, FIFO, socket or device is
// an entry that holds the name, so that a search finds it, but nothing is ever opened,
// written, truncated or changed through it.

// A file that a DOS create makes may take the place of the entry: a file that is not
// read-only. (Nothing there at all is free, of course.)
bool Create_May_Replace(const Host_Files::File_Status& entry);

// A DOS delete removes the entry: a file that is not read-only, or a symbolic link (the
// link itself, never what it points at).
bool Delete_May_Remove(const Host_Files::File_Status& entry);

// A scripted command's --force may put a new file in the entry's place: a file, read-only
// too, or a symbolic link that leads nowhere (target nullptr) or to a file (target what it
// leads to). A link to anything else stays, as that thing itself would.
bool Force_May_Replace(const Host_Files::File_Status& entry, const Host_Files::File_Status* target);

// DOS may set its attributes (the read-only one): a file.
bool Attributes_May_Change(const Host_Files::File_Status& entry);

// As a sentence names it: "a directory", "a symbolic link", "a FIFO", "a socket", "a
// device", "a read-only file", "a file".
std::string_view Describe_Entry(const Host_Files::File_Status& entry);

}  // namespace platform
