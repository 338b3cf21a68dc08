#pragma once

// The p-System date of a file given to the file the commands write from it.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "platform/dos/dos_files.h"

namespace cli {

// Local midnight of the date word's day (volume::Decode_Date), so that a listing of the
// host directory shows the day the volume gives; none for a word of no date.
std::optional<std::time_t> Modification_Time(uint16_t date_word);

// Modification_Time of the date words met, each worked out once: mktime looks at the
// host's time zone file again every time it is called, and a volume's files share a few
// dates.
class File_Dates {
  public:
    std::optional<std::time_t> Time_Of(uint16_t date_word);

  private:
    struct Known {
        bool Held = false;
        uint16_t Word = 0;
        std::optional<std::time_t> Time;
    };
    std::array<Known, 64> Known_{};  // by the low bits of the word (day and month)
};

// While it lives, the file that the DOS services create takes the given time as its
// modification time at its close, before it takes its name (none: the time it is written).
class Dating {
  public:
    Dating(platform::DOS& dos, std::optional<std::time_t> modified) : DOS_(dos) {
        DOS_.Date_New_Files(modified);
    }
    ~Dating() { DOS_.Date_New_Files(std::nullopt); }
    Dating(const Dating&) = delete;
    Dating& operator=(const Dating&) = delete;
    // Empty, or why the file closed last could not be dated.
    std::string Problem() const;

  private:
    platform::DOS& DOS_;
};

}  // namespace cli
