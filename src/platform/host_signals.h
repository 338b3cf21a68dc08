#pragma once

#include <string>

namespace platform {

// How the process ends when it is told to (SIGINT, SIGTERM, SIGHUP), or when the reader of
// its output has gone (SIGPIPE): the files that the DOS services have not finished are
// removed, the terminal is given back as the shell expects it, and the exit status is
// 128 + the signal's number. Without
// End_Cleanly_On_Signals (tests, fuzz targets) the table is kept but nothing acts on it.

// The table of unfinished files holds a fixed number of paths, so that the handler
// needs no allocation. False when it is full or the path too long: that file then stays
// behind should a signal come.
bool Remember_Unfinished(const std::string& path);
void Forget_Unfinished(const std::string& path);

// Called by the handler before the process ends; only async-signal-safe calls in it.
// nullptr for none.
void On_Signal_Restore_Terminal(void (*restore)());

// From now on for the whole process. A signal that was ignored when the process started
// (nohup, a background job) stays ignored.
void End_Cleanly_On_Signals();

// Gives the signals End_Cleanly_On_Signals took back their default action, for a part of
// the program that ends on them in its own way (psconv mount's FUSE session, which must
// unmount first); those ignored stay ignored.
void Leave_Signals_To_Default();

}  // namespace platform
