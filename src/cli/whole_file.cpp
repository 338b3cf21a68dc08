#include "cli/whole_file.h"

#include <cerrno>
#include <filesystem>

#include "cli/outcome_text.h"
#include "cli/text_out.h"
#include "platform/dos/dos_entries.h"
#include "platform/dos/new_file.h"

namespace cli {

namespace {

constexpr unsigned File_Mode = 0644;

using File_Status = platform::Host_Files::File_Status;

// Puts what has the name out of the new file's way under --force: a link goes now (a new
// file never takes its place through it), a read-only file loses that mode (and gets it back
// when the new one fails). The file itself stays until the new one takes its place.
std::string Make_Room(Session& s, const std::string& path, const File_Status& entry,
                      bool& made_writable) {
    if (entry.Type == platform::Host_Files::Kind::Link) {
        if (const int error = s.Files.Remove(path))
            return "cannot remove the link: " + Host_Cause(error);
    } else if (!entry.Owner_Writable) {
        if (const int error = s.Files.Set_Writable(path, true))
            return "cannot take its read-only mode off: " + Host_Cause(error);
        made_writable = true;
    }
    return {};
}

}  // namespace

std::string Write_Whole_File(Session& s, const std::string& path, std::span<const uint8_t> bytes,
                             bool force) {
    const std::string shown = Shown_Path(path);
    const std::string absolute = s.Absolute(path);
    bool made_writable = false;
    File_Status entry;
    if (s.Files.Entry_Status(absolute, entry) == 0) {
        if (!platform::Attributes_May_Change(entry) && !platform::Delete_May_Remove(entry))
            return shown + " is " + std::string(platform::Describe_Entry(entry)) +
                   "; not overwritten";
        if (!force)
            return shown + " exists (--force overwrites it)";
        if (auto why = Make_Room(s, absolute, entry, made_writable); !why.empty())
            return "cannot replace the existing " + shown + ": " + why;
    }
    const std::string directory = std::filesystem::path(absolute).parent_path().string();
    platform::New_File file;
    int error = file.Open(s.Files, directory, absolute, File_Mode, nullptr, std::nullopt);
    std::string why;
    if (error != 0) {
        why = "cannot create " + shown + ": " + Host_Cause(error);
    } else {
        std::size_t written = 0;
        error = s.Files.Write(file.Fd(), bytes.data(), bytes.size(), written);
        if (error == 0 && written < bytes.size())
            error = ENOSPC;
        if (error != 0) {
            file.Discard(s.Files);
            why = "writing " + shown + " failed after " + std::to_string(written) +
                  " bytes: " + Host_Cause(error) + "; nothing written under its name";
        } else if ((error = file.Close(s.Files)) != 0) {
            why = "writing " + shown + " failed: " + Host_Cause(error) +
                  "; nothing written under its name";
        }
    }
    if (!why.empty() && made_writable)
        s.Files.Set_Writable(absolute, false);
    return why;
}

}  // namespace cli
