// What the scripted commands ask of the DOS services beyond DOS's own functions: the file
// held at its close until the command names it, the current directory's names, and the
// temporaries that runs killed outright left behind.
#include <cerrno>

#include "platform/dos/dos_files.h"
#include "platform/host_signals.h"

namespace platform {

int DOS::Name_Held_File(std::string_view host_name, New_File::Replacing how, std::string* path) {
    const int error = Host(Held_.Name(Files_, host_name, how));
    if (error == 0 && path != nullptr)
        *path = Held_.Path();
    return error;
}

void DOS::Discard_Held_File() {
    Held_.Discard(Files_);
}

const std::vector<std::string>* DOS::Current_Names() {
    std::string directory;
    if (Host(Files_.Current_Directory(directory)) != 0)
        return nullptr;
    const std::vector<std::string>* names = Listing_.Kept(directory);
    if (names == nullptr && Host(Listing_.Names(Files_, directory, names)) != 0)
        return nullptr;
    return names;
}

void DOS::Know_Current_Names(std::vector<std::string> names) {
    std::string directory;
    if (Files_.Current_Directory(directory) == 0)
        Listing_.Know(directory, std::move(names));
}

int DOS::Remove_Current_Entry(std::string_view host_name) {
    std::string directory;
    if (const int error = Host(Files_.Current_Directory(directory)))
        return error;
    const std::string path = Host_Path_In(directory, host_name);
    if (const int error = Host(Files_.Remove(path))) {
        Listing_.Forget();
        return error;
    }
    Listing_.Follow(Files_, directory, host_name, {});
    return 0;
}

int DOS::Write_Current_File(std::string_view host_name, std::string_view bytes) {
    std::string directory;
    if (const int error = Host(Files_.Current_Directory(directory)))
        return error;
    New_File file;
    if (const int error = Host(file.Open(Files_, directory, Host_Path_In(directory, host_name),
                                         0666, &Listing_, {}))) {
        return error;
    }
    std::size_t written = 0;
    int error = Files_.Write(file.Fd(), reinterpret_cast<const uint8_t*>(bytes.data()),
                             bytes.size(), written);
    if (error == 0 && written < bytes.size())
        error = ENOSPC;
    if (error == 0)
        error = file.Close(Files_, true);
    if (error == 0)
        error = file.Name(Files_, host_name, New_File::Replacing::Never);
    file.Discard(Files_);
    return Host(error);
}

DOS::Stale_Temporaries DOS::Remove_Stale_Temporaries() {
    Stale_Temporaries found;
    const std::vector<std::string>* names = Current_Names();
    if (names == nullptr) {
        found.Error = Host_Error_;
        return found;
    }
    std::string directory;
    Files_.Current_Directory(directory);
    const long own = Own_Process_Id();
    std::vector<std::string> stale;
    for (const std::string& name : *names) {
        const long maker = Temporary_Maker(name);
        if (maker == 0)
            continue;
        // The process's own id on a temporary not in its table: an earlier process had the
        // id (a container gives its processes the same ones again and again).
        if (maker == own && Is_Unfinished(Host_Path_In(directory, name)))
            continue;
        const bool gone = maker == own || Files_.Process_Ended(maker);
        (gone ? stale : found.Running).push_back(name);
    }
    for (const std::string& name : stale) {
        if (const int error = Remove_Current_Entry(name)) {
            found.Error = error;
            continue;
        }
        found.Removed.push_back(name);
    }
    return found;
}

}  // namespace platform
