#include "platform/host_signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// Fifteen DOS handles, and room for more than one run in a process.
constexpr int Slots = 32;

// A slot's path is written only while the slot is free, and the handler reads only the
// slots in use; the flag orders the two.
struct Slot {
    std::atomic<bool> In_Use{false};
    char Path[PATH_MAX] = {};
};

Slot Table[Slots];
std::atomic<void (*)()> Restore{nullptr};

std::atomic<long> Workers[Most_Workers];

// Every signal whose default ends the process and that can be caught. SIGPIPE too: a
// reader that goes away (psconv get-all ... | head) ends the run as cleanly. SIGTRAP is
// the debugger's; SIGXFSZ is ignored instead, so that a file grown to the size limit is a
// write that fails (EFBIG), and the run goes on with the next file.
constexpr int Ending_Signals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGPIPE,   SIGQUIT,
                                  SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                  SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT};
// The faults of the program itself: after the clean-up the signal does what it would
// have done (a core, the status of the signal), so that nothing of the fault is hidden.
constexpr int Fault_Signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

void Remove_Unfinished() {
    for (Slot& slot : Table) {
        if (slot.In_Use.load(std::memory_order_acquire))
            ::unlink(slot.Path);
    }
    if (void (*restore)() = Restore.load())
        restore();
}

// Each worker gets the signal and is waited for: it removes its own unfinished files, and
// none is left running when this process has ended. A worker that took it already (Ctrl-C
// reaches the whole process group) has ended or soon ends.
void End_Workers(int number) {
    for (std::atomic<long>& worker : Workers) {
        if (const long id = worker.load(std::memory_order_acquire); id > 0)
            ::kill(static_cast<pid_t>(id), number);
    }
    for (std::atomic<long>& worker : Workers) {
        if (const long id = worker.load(std::memory_order_acquire); id > 0) {
            while (::waitpid(static_cast<pid_t>(id), nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

extern "C" void End_On_Signal(int number) {
    End_Workers(number);
    Remove_Unfinished();
    ::_exit(128 + number);
}

extern "C" void End_On_Fault(int number) {
    Remove_Unfinished();
    // Delivered again on the return, with the default action: the faulting instruction
    // runs again, and a signal sent by another process is pending.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
    ::raise(number);
}

// Installs handler for number, unless the signal was ignored or caught when the process
// started (nohup, a background job; a sanitizer's own handler).
void Catch(int number, void (*handler)(int), const sigset_t& mask) {
    struct sigaction before {};
    if (sigaction(number, nullptr, &before) != 0 || before.sa_handler != SIG_DFL)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    sigaction(number, &action, nullptr);
}

}  // namespace

bool Remember_Unfinished(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return false;
    for (Slot& slot : Table) {
        if (slot.In_Use.load(std::memory_order_relaxed))
            continue;
        std::memcpy(slot.Path, path.c_str(), path.size() + 1);
        slot.In_Use.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void Forget_Unfinished(const std::string& path) {
    for (Slot& slot : Table) {
        if (slot.In_Use.load(std::memory_order_relaxed) && path == slot.Path) {
            slot.In_Use.store(false, std::memory_order_release);
            return;
        }
    }
}

bool Is_Unfinished(const std::string& path) {
    for (const Slot& slot : Table) {
        if (slot.In_Use.load(std::memory_order_relaxed) && path == slot.Path)
            return true;
    }
    return false;
}

bool Remember_Worker(long id) {
    for (std::atomic<long>& worker : Workers) {
        long free = 0;
        if (worker.compare_exchange_strong(free, id, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void Forget_Worker(long id) {
    for (std::atomic<long>& worker : Workers) {
        long held = id;
        if (worker.compare_exchange_strong(held, 0, std::memory_order_acq_rel))
            return;
    }
}

void Forget_Workers() {
    for (std::atomic<long>& worker : Workers)
        worker.store(0, std::memory_order_release);
}

void On_Signal_Restore_Terminal(void (*restore)()) {
    Restore.store(restore);
}

void End_Cleanly_On_Signals() {
    // A second signal must not cut the clean-up short.
    sigset_t mask;
    sigemptyset(&mask);
    for (int number : Ending_Signals)
        sigaddset(&mask, number);
    for (int number : Fault_Signals)
        sigaddset(&mask, number);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        sigaddset(&mask, number);
    for (int number : Ending_Signals)
        Catch(number, End_On_Signal, mask);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        Catch(number, End_On_Signal, mask);
    for (int number : Fault_Signals)
        Catch(number, End_On_Fault, mask);
    struct sigaction before {};
    if (sigaction(SIGXFSZ, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
}

void Leave_Signals_To_Default() {
    for (int number : Ending_Signals) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == End_On_Signal)
            std::signal(number, SIG_DFL);
    }
}

}  // namespace platform
