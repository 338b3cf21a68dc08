#include "platform/screen/terminal_restore.h"

#include <unistd.h>

namespace platform {

void Leave_Terminal_After_Signal() {
    // CAN ends an escape sequence half written; then plain attributes, row 25, a new line.
    static constexpr char Leave[] = "\x18\x1b[0m\x1b[25;1H\r\n";
    // A failure has no one left to be told to. (Fortified, write must have its result
    // looked at; a cast to void does not count.)
    if (::write(1, Leave, sizeof Leave - 1) < 0)
        return;
}

}  // namespace platform
