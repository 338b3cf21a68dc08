#pragma once

// The scripted commands, each over one session; each gives its exit status.

#include "cli/arguments.h"
#include "cli/session.h"

namespace cli {

int Run_List(Session& s, const Options& o);
int Run_Get(Session& s, const Options& o);
int Run_Get_All(Session& s, const Options& o);
int Run_Check(Session& s, const Options& o);

}  // namespace cli
