#include "cli/whole_file.h"

#include <cerrno>
#include <filesystem>

#include "cli/convert_entry.h"
#include "cli/outcome_text.h"
#include "cli/text_out.h"
#include "platform/dos/new_file.h"

namespace cli {

namespace {

constexpr unsigned File_Mode = 0644;

}  // namespace

std::string Output_Refusal(Session& s, const std::string& path, bool force) {
    const std::string absolute = s.Absolute(path);
    platform::Host_Files::File_Status entry;
    if (s.Files.Entry_Status(absolute, entry) != 0)
        return {};
    if (const std::string what = Never_Replaced(s, absolute, entry); !what.empty())
        return Shown_Path(path) + " is " + what + "; not overwritten";
    return force ? std::string() : Shown_Path(path) + " exists (--force overwrites it)";
}

std::string Write_Whole_File(Session& s, const std::string& path, std::span<const uint8_t> bytes,
                             bool force) {
    if (auto why = Output_Refusal(s, path, force); !why.empty())
        return why;
    const std::string shown = Shown_Path(path);
    const std::filesystem::path absolute(s.Absolute(path));
    platform::New_File file;
    if (const int error = file.Open(s.Files, absolute.parent_path().string(), absolute.string(),
                                    File_Mode, nullptr, std::nullopt)) {
        return "cannot create " + shown + ": " + Host_Cause(error);
    }
    std::size_t written = 0;
    int error = s.Files.Write(file.Fd(), bytes.data(), bytes.size(), written);
    if (error == 0 && written < bytes.size())
        error = ENOSPC;
    if (error != 0) {
        file.Discard(s.Files);
        return "writing " + shown + " failed after " + std::to_string(written) +
               " bytes: " + Host_Cause(error) + "; nothing written under its name";
    }
    if ((error = file.Close(s.Files, true)) != 0)
        return "writing " + shown + " failed: " + Host_Cause(error) +
               "; nothing written under its name";
    using Replacing = platform::New_File::Replacing;
    error = file.Name(s.Files, absolute.filename().string(),
                      force ? Replacing::Forced : Replacing::Never);
    if (error == 0)
        return {};
    file.Discard(s.Files);
    // Something took the name while the file was written.
    if (error == EEXIST) {
        const std::string why = Output_Refusal(s, path, force);
        return why.empty() ? shown + " was taken while it was written; not overwritten" : why;
    }
    return "writing " + shown + " failed: " + Host_Cause(error) +
           "; nothing written under its name";
}

}  // namespace cli
