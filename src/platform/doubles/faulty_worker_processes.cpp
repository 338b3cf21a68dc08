#include "platform/doubles/faulty_worker_processes.h"

#include <csignal>
#include <thread>

namespace platform {

int Faulty_Worker_Processes::Processors() {
    return Processors_ > 0 ? Processors_ : Posix_Worker_Processes::Processors();
}

int Faulty_Worker_Processes::Start(const std::function<int(int channel)>& work, Worker& worker) {
    if (Start_Error_ != 0) {
        if (Starts_Before_Failure_ == 0)
            return Start_Error_;
        --Starts_Before_Failure_;
    }
    const int error = Posix_Worker_Processes::Start(
        [this, &work](int channel) {
            In_Worker_ = true;
            Worker_ = Started_;
            Receives_ = 0;
            return work(channel);
        },
        worker);
    if (error == 0)
        ++Started_;
    return error;
}

int Faulty_Worker_Processes::Receive(int channel, void* bytes, std::size_t count) {
    if (In_Worker_ && Kill_At_ > 0 && ++Receives_ == Kill_At_)
        std::raise(SIGKILL);
    return Posix_Worker_Processes::Receive(channel, bytes, count);
}

int Faulty_Worker_Processes::Send(int channel, const void* bytes, std::size_t count) {
    if (In_Worker_ && Worker_ == Slow_Worker_)
        std::this_thread::sleep_for(Slow_Wait_);
    return Posix_Worker_Processes::Send(channel, bytes, count);
}

}  // namespace platform
