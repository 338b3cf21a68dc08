#pragma once

#include <string>

namespace platform {

// How the process ends when it is told to (SIGINT, SIGTERM, SIGHUP, SIGUSR1 and every
// other signal that ends a process and can be caught), or when the reader of its output
// has gone (SIGPIPE): the files that the DOS services have not finished are removed, the
// terminal is given back as the shell expects it, and the exit status is 128 + the
// signal's number. A fault of the program (SIGSEGV, SIGABRT, ...) removes them too, and
// then ends the process as the signal would. SIGXFSZ is ignored: a file that reaches the
// size limit (ulimit -f) fails its write with EFBIG, as a full disk fails one. Without
// End_Cleanly_On_Signals (tests, fuzz targets) the table is kept but nothing acts on it.

// The table of unfinished files holds a fixed number of paths, so that the handler
// needs no allocation. False when it is full or the path too long: that file then stays
// behind should a signal come.
bool Remember_Unfinished(const std::string& path);
void Forget_Unfinished(const std::string& path);
// Whether the path is in the table: a file of this process not finished yet.
bool Is_Unfinished(const std::string& path);

// The processes that work for this one (worker_processes.h): a signal that ends this
// process is passed on to each of them, and the handler waits until they have ended (and
// removed their own unfinished files) before it ends this one. At most Most_Workers of them;
// false when the table is full.
inline constexpr int Most_Workers = 256;
bool Remember_Worker(long id);
void Forget_Worker(long id);
// In a worker just started: the table it was given is its starter's.
void Forget_Workers();

// Called by the handler before the process ends; only async-signal-safe calls in it.
// nullptr for none.
void On_Signal_Restore_Terminal(void (*restore)());

// From now on for the whole process. A signal that was ignored or caught when the process
// started (nohup, a background job, a sanitizer's handler) stays so.
void End_Cleanly_On_Signals();

// Gives the signals End_Cleanly_On_Signals took back their default action, for a part of
// the program that ends on them in its own way (psconv mount's FUSE session, which must
// unmount first); those ignored stay ignored.
void Leave_Signals_To_Default();

}  // namespace platform
