#pragma once

namespace platform {

// Gives the terminal back to the shell when a signal ends the program in the middle of
// its screen: whatever sequence was cut short is cancelled, the attributes are the
// terminal's own, and the cursor stands at the start of a line below the 25 rows. One
// write to standard output: safe in a signal handler (host_signals.h).
void Leave_Terminal_After_Signal();

}  // namespace platform
