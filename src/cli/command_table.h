#pragma once

// The commands of the scripted front end, a row each: the one list from which the command
// line is parsed and the help, the messages, the manual page's synopsis and the completion
// name them.

#include <span>
#include <string>
#include <string_view>

#include "cli/arguments.h"

namespace cli {

struct Command_Row {
    Command Which;
    std::string_view Name;
    // Its forms, a line each, as the help's usage shows them after "psconv ".
    std::string_view Usage;
    // What it does, for the list of commands.
    std::string_view Summary;
    // Its own help after the usage: a line a paragraph or an option, each wrapped to the
    // help's width (an option's text under its own start).
    std::string_view Details;
};

// Every command, in the order the help and the messages list them; help last.
std::span<const Command_Row> Command_Rows();
const Command_Row& Row_Of(Command c);

// "list, get, get-all, check, image, mount and help": the commands as messages name them.
std::string Command_Names_Text();

}  // namespace cli
