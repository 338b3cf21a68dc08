#include "platform/dos_names.h"

namespace platform {

Resolved_Name Resolve_Dos_Name(Host_Files&, std::string_view, bool) {
    Resolved_Name result;
    result.Dos_Error = 3;
    return result;
}

bool Dos_Wildcard_Match(std::string_view, std::string_view) {
    return false;
}

}  // namespace platform
