#pragma once

#include <chrono>

#include "platform/workers/worker_processes.h"

namespace platform {

// The host's worker processes with faults on demand: starts that fail with a chosen errno
// (every one, or after so many that succeed), workers that are killed (SIGKILL, as the
// host's out-of-memory killer does) at a chosen receive of theirs, a worker slower than the
// others, and a number of processors of the test's choosing.
class Faulty_Worker_Processes : public Posix_Worker_Processes {
  public:
    // Start fails with error after `successes` more starts that succeed.
    void Fail_Start(int error, int successes = 0) {
        Start_Error_ = error;
        Starts_Before_Failure_ = successes;
    }
    // Every worker started from now on is killed at its receive-th Receive, before it reads.
    void Kill_Workers_At_Receive(int receive) { Kill_At_ = receive; }
    // The worker started worker-th (from 0) waits so long before each of its sends.
    void Slow_Down_Worker(int worker, std::chrono::milliseconds wait) {
        Slow_Worker_ = worker;
        Slow_Wait_ = wait;
    }
    void Set_Processors(int count) { Processors_ = count; }
    // The workers started so far.
    int Started() const { return Started_; }

    int Processors() override;
    int Start(const std::function<int(int channel)>& work, Worker& worker) override;
    int Receive(int channel, void* bytes, std::size_t count) override;
    int Send(int channel, const void* bytes, std::size_t count) override;

  private:
    int Start_Error_ = 0;
    int Starts_Before_Failure_ = 0;
    int Processors_ = 0;
    int Started_ = 0;
    int Kill_At_ = 0;
    int Slow_Worker_ = -1;
    std::chrono::milliseconds Slow_Wait_{0};
    // In a worker: which one it is, and the receives it made.
    bool In_Worker_ = false;
    int Worker_ = 0;
    int Receives_ = 0;
};

}  // namespace platform
