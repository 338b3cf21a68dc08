#pragma once

// Where get writes: the directory and name that -o gives, or the derived name where psconv
// started; and the file written, as the line that says so names it.

#include <string>

#include "cli/arguments.h"
#include "cli/session.h"
#include "units/lstring.h"

namespace cli {

// -o names a file, or a directory (existing, or written with a trailing slash) for the
// derived name; without -o the derived name where psconv started. Throws Usage_Error for a
// name DOS refuses.
struct Output_Place {
    std::string Directory;
    std::string Name;  // empty for the derived name
};
Output_Place Output_Place_Of(Session& s, const Options& o);

// The file just written and its size, as the user would name it: from where psconv started
// when it lies below, else in full.
std::string Written_Place(Session& s, const units::LString<80>& dos_name);

}  // namespace cli
