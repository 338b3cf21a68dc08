#include "platform/screen/terminal_restore.h"

#include <unistd.h>

namespace platform {

void Leave_Terminal_After_Signal() {
    // CAN ends an escape sequence half written; then plain attributes, row 25, a new line.
    static constexpr char Leave[] = "\x18\x1b[0m\x1b[25;1H\r\n";
    (void)::write(1, Leave, sizeof Leave - 1);
}

}  // namespace platform
