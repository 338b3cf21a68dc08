#include "platform/doubles/faulty_worker_processes.h"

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
    const int error = Posix_Worker_Processes::Start(work, worker);
    if (error == 0)
        ++Started_;
    return error;
}

}  // namespace platform
