#include "cli/cli.h"

namespace cli {

bool Is_Command(std::string_view) { return false; }

int Run_Command(int, char**) { return 2; }

}  // namespace cli
