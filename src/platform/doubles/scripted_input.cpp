#include "platform/doubles/scripted_input.h"

namespace platform {

bool Scripted_Input::Read_Line(std::string& line) {
    ++Reads_;
    if (Lines_.empty())
        return false;
    line = std::move(Lines_.front());
    Lines_.pop_front();
    return true;
}

}  // namespace platform
