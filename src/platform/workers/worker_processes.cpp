#include "platform/workers/worker_processes.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_signals.h"

namespace platform {

namespace {

// What a worker ends with when its work could not go on (an exception out of it): a
// failure, never a way back into the starter's code.
constexpr int Work_Broke = 70;

int Status_Of(int wait_status) {
    if (WIFEXITED(wait_status))
        return WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status))
        return 128 + WTERMSIG(wait_status);
    return 128;
}

}  // namespace

Posix_Worker_Processes::~Posix_Worker_Processes() {
    while (!Running_.empty()) {
        Worker worker = Running_.back();
        End(worker);
    }
}

int Posix_Worker_Processes::Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

int Posix_Worker_Processes::Start(const std::function<int(int channel)>& work, Worker& worker) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return errno;
    // No signal between the fork and the worker's place in the table, where the handler
    // finds it to pass the signal on.
    sigset_t all, before;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    const pid_t starter = ::getpid();
    const pid_t id = ::fork();
    if (id < 0) {
        const int error = errno;
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        ::close(ends[0]);
        ::close(ends[1]);
        return error;
    }
    if (id == 0) {
        Forget_Workers();
        // Ended with its starter, however that ends; it may have ended already.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != starter)
            ::_exit(128 + SIGTERM);
        // The other workers' channels are the starter's: held here, they would not end
        // when the starter closes them.
        ::close(ends[0]);
        for (const Worker& other : Running_)
            ::close(other.Channel);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        int status = Work_Broke;
        try {
            status = work(ends[1]);
        } catch (...) {
        }
        ::_exit(status);
    }
    ::close(ends[1]);
    Remember_Worker(id);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    worker = {id, ends[0]};
    Running_.push_back(worker);
    return 0;
}

int Posix_Worker_Processes::Send(int channel, const void* bytes, std::size_t count) {
    const auto* at = static_cast<const char*>(bytes);
    while (count > 0) {
        // A channel whose other end is gone gives EPIPE, not the signal.
        const ssize_t sent = ::send(channel, at, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            return errno;
        at += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return 0;
}

int Posix_Worker_Processes::Receive(int channel, void* bytes, std::size_t count) {
    auto* at = static_cast<char*>(bytes);
    while (count > 0) {
        const ssize_t got = ::recv(channel, at, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno == ECONNRESET ? EPIPE : errno;
        if (got == 0)
            return EPIPE;
        at += got;
        count -= static_cast<std::size_t>(got);
    }
    return 0;
}

int Posix_Worker_Processes::Wait_For_Any(const std::vector<int>& channels, std::size_t& ready) {
    // No more workers than the signal handler's table holds.
    pollfd waiting[Most_Workers];
    const std::size_t count = std::min<std::size_t>(channels.size(), std::size(waiting));
    for (std::size_t i = 0; i < count; ++i)
        waiting[i] = {channels[i], POLLIN, 0};
    while (true) {
        const int got = ::poll(waiting, count, -1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        for (std::size_t i = 0; i < count; ++i) {
            if (waiting[i].revents != 0) {
                ready = i;
                return 0;
            }
        }
    }
}

int Posix_Worker_Processes::End(Worker& worker) {
    if (worker.Id < 0)
        return 0;
    ::close(worker.Channel);
    int wait_status = 0;
    pid_t got;
    do {
        got = ::waitpid(static_cast<pid_t>(worker.Id), &wait_status, 0);
    } while (got < 0 && errno == EINTR);
    Forget_Worker(worker.Id);
    Running_.erase(std::remove_if(Running_.begin(), Running_.end(),
                                  [&](const Worker& w) { return w.Id == worker.Id; }),
                   Running_.end());
    worker = Worker{};
    return got < 0 ? 128 : Status_Of(wait_status);
}

}  // namespace platform
