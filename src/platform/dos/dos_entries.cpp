#include "platform/dos/dos_entries.h"

namespace platform {

using Kind = Host_Files::Kind;

bool Create_May_Replace(const Host_Files::File_Status& entry) {
    return entry.Type == Kind::File && entry.Owner_Writable;
}

bool Delete_May_Remove(const Host_Files::File_Status& entry) {
    return Create_May_Replace(entry) || entry.Type == Kind::Link;
}

bool Force_May_Replace(const Host_Files::File_Status& entry,
                       const Host_Files::File_Status* target) {
    if (entry.Type == Kind::File)
        return true;
    return entry.Type == Kind::Link && (target == nullptr || target->Type == Kind::File);
}

bool Attributes_May_Change(const Host_Files::File_Status& entry) {
    return entry.Type == Kind::File;
}

std::string_view Describe_Entry(const Host_Files::File_Status& entry) {
    switch (entry.Type) {
        case Kind::File:
            return entry.Owner_Writable ? "a file" : "a read-only file";
        case Kind::Directory:
            return "a directory";
        case Kind::Link:
            return "a symbolic link";
        case Kind::Fifo:
            return "a FIFO";
        case Kind::Socket:
            return "a socket";
        case Kind::Device:
        case Kind::Block_Device:
            return "a device";
    }
    return "an entry";
}

}  // namespace platform
