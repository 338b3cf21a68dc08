#include "platform/host_signals.h"

#include <unistd.h>

#include <atomic>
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

// SIGPIPE too: a reader that goes away (psconv get-all ... | head) ends the run as cleanly.
constexpr int Ending_Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void End_On_Signal(int number) {
    for (Slot& slot : Table) {
        if (slot.In_Use.load(std::memory_order_acquire))
            ::unlink(slot.Path);
    }
    if (void (*restore)() = Restore.load())
        restore();
    ::_exit(128 + number);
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

void On_Signal_Restore_Terminal(void (*restore)()) {
    Restore.store(restore);
}

void End_Cleanly_On_Signals() {
    struct sigaction action {};
    action.sa_handler = End_On_Signal;
    sigemptyset(&action.sa_mask);
    // A second signal must not cut the clean-up short.
    for (int number : Ending_Signals)
        sigaddset(&action.sa_mask, number);
    for (int number : Ending_Signals) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
}

void Leave_Signals_To_Default() {
    for (int number : Ending_Signals) {
        struct sigaction before {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == End_On_Signal)
            std::signal(number, SIG_DFL);
    }
}

}  // namespace platform
