#pragma once

#include "platform/workers/worker_processes.h"

namespace platform {

// The host's worker processes with faults on demand: starts that fail with a chosen errno
// (every one, or after so many that succeed), and a number of processors of the test's
// choosing.
class Faulty_Worker_Processes : public Posix_Worker_Processes {
  public:
    // Start fails with error after `successes` more starts that succeed.
    void Fail_Start(int error, int successes = 0) {
        Start_Error_ = error;
        Starts_Before_Failure_ = successes;
    }
    void Set_Processors(int count) { Processors_ = count; }
    // The workers started so far.
    int Started() const { return Started_; }

    int Processors() override;
    int Start(const std::function<int(int channel)>& work, Worker& worker) override;

  private:
    int Start_Error_ = 0;
    int Starts_Before_Failure_ = 0;
    int Processors_ = 0;
    int Started_ = 0;
};

}  // namespace platform
