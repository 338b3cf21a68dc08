#pragma once

// Where get writes: the directory and name that -o gives, or the derived name where psconv
// started, or a stream; and the file written, as the line that says so names it.

#include <string>

#include "cli/arguments.h"
#include "cli/convert_entry.h"
#include "cli/session.h"
#include "units/lstring.h"

namespace cli {

// -o names a file, or a directory (existing, or written with a trailing slash) for the
// derived name; -C a directory for the derived names; without either the derived name where
// psconv started. "-o -", and an -o path
// that is (or leads through links to) a FIFO, a terminal or another character device, a
// socket, or standard output itself, is a stream, opened here. Throws Usage_Error for a
// name DOS refuses.
struct Output_Place {
    std::string Directory;
    std::string Name;  // empty for the derived name
    int Stream_Fd = -1;
    bool Own_Stream = false;  // opened here, and closed by Stream_Guard
    std::string Stream_Shown;
    std::string Stream_Error;  // a stream that cannot be opened: why
};
Output_Place Output_Place_Of(Session& s, const Options& o);

// The stream that Output_Place_Of opened, closed when the command ends.
class Stream_Guard {
  public:
    Stream_Guard(platform::Host_Files& files, const Output_Place& place)
        : Files_(files), Fd_(place.Own_Stream ? place.Stream_Fd : -1) {}
    ~Stream_Guard() {
        if (Fd_ >= 0)
            Files_.Close(Fd_);
    }
    Stream_Guard(const Stream_Guard&) = delete;
    Stream_Guard& operator=(const Stream_Guard&) = delete;

  private:
    platform::Host_Files& Files_;
    int Fd_;
};

// How the lines of Write_To_Place name what is written: its stored name, or a run of
// blocks (which the lines of a place that cannot be written into leave out).
struct Written_Source {
    std::string Label;
    std::string Failure_Label;
};

// Converts the entry of the loaded volume into the place (a file under dos_name, or the
// stream), saying on a terminal what it wrote; gives the exit status.
int Write_To_Place(Session& s, const std::string& image, const Written_Source& source,
                   uint16_t index, Conversion conversion, const Output_Place& place,
                   const units::LString<80>& dos_name, const Options& o);

}  // namespace cli
