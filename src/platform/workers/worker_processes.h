#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

// Processes that do parts of one command's work side by side, each with a channel (a stream
// socket) to the process that started them. Processes, not threads: an emulated run is a
// machine of its own with state of its own, and libdsk keeps its settings in statics that
// threads may not share (cli/jobs-notes.md).
//
// A worker ends when its work returns, and also when its starter ends, however it ends; the
// starter's signals reach it (host_signals.h). The test double fails starts on demand.
class Worker_Processes {
  public:
    struct Worker {
        long Id = -1;      // the process id; -1 for none
        int Channel = -1;  // the starter's end of the channel
    };

    virtual ~Worker_Processes() = default;

    // The processors this process may run on, at least 1.
    virtual int Processors() = 0;
    // Starts a process that runs work over its end of the channel and then ends with the
    // status work gives; it never comes back into the caller's code. 0, or the host errno
    // (EAGAIN: no more processes may be made now).
    virtual int Start(const std::function<int(int channel)>& work, Worker& worker) = 0;
    // All count bytes into the channel; 0 or the host errno (EPIPE: the other end is gone).
    virtual int Send(int channel, const void* bytes, std::size_t count) = 0;
    // Exactly count bytes from the channel; 0, EPIPE when it ended before them (the other
    // end closed it, or its process ended), or the host errno.
    virtual int Receive(int channel, void* bytes, std::size_t count) = 0;
    // Waits until one of the channels can be read, or has ended; ready is its index. 0 or
    // the host errno.
    virtual int Wait_For_Any(const std::vector<int>& channels, std::size_t& ready) = 0;
    // Closes the starter's end of the channel, which tells the worker there is no more work,
    // and waits for it to end: its exit status, or 128 + the signal that ended it.
    virtual int End(Worker& worker) = 0;
};

// The host's processes: fork, a socketpair, poll and waitpid.
class Posix_Worker_Processes : public Worker_Processes {
  public:
    Posix_Worker_Processes() = default;
    ~Posix_Worker_Processes() override;
    Posix_Worker_Processes(const Posix_Worker_Processes&) = delete;
    Posix_Worker_Processes& operator=(const Posix_Worker_Processes&) = delete;

    int Processors() override;
    int Start(const std::function<int(int channel)>& work, Worker& worker) override;
    int Send(int channel, const void* bytes, std::size_t count) override;
    int Receive(int channel, void* bytes, std::size_t count) override;
    int Wait_For_Any(const std::vector<int>& channels, std::size_t& ready) override;
    int End(Worker& worker) override;

  private:
    // The workers started and not ended yet: a new worker closes their channels, which are
    // the starter's alone.
    std::vector<Worker> Running_;
};

}  // namespace platform
