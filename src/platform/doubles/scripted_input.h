#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/screen/console.h"

namespace platform {

// Typed lines for the tests: given up front, handed out in order, then end of input.
class Scripted_Input : public Line_Source {
  public:
    Scripted_Input() = default;
    explicit Scripted_Input(std::vector<std::string> lines) : Lines_(lines.begin(), lines.end()) {}
    void Add(std::string line) { Lines_.push_back(std::move(line)); }
    bool Read_Line(std::string& line) override;
    std::size_t Remaining() const { return Lines_.size(); }
    int Reads() const { return Reads_; }

  private:
    std::deque<std::string> Lines_;
    int Reads_ = 0;
};

}  // namespace platform
