#include "cli/convert_entry.h"

#include <filesystem>
#include <system_error>

#include "cli/dates.h"
#include "cli/text_out.h"
#include "convert/data_file.h"
#include "convert/raw_file.h"
#include "convert/text.h"
#include "platform/dos/dos_errors.h"
#include "platform/dos/dos_names.h"
#include "units/filhan.h"
#include "volume/directory.h"

namespace cli {

namespace {

// The host's spelling of the file a DOS name resolves to, as messages show it.
std::string Shown_Output(const platform::Resolved_Name& resolved) {
    return Shown_Path(std::filesystem::path(resolved.Host_Path).filename().string());
}

// Removes an existing output file for --force, as the menu does after a Y: its read-only
// mode taken off, then deleted through DOS. A symbolic link is removed itself, never what
// it points at. Empty, or why it could not be removed.
std::string Remove_Existing(Session& s, const units::LString<80>& dos_name,
                            const platform::Resolved_Name& resolved, bool is_link) {
    if (is_link) {
        const int error = s.Files.Remove(resolved.Host_Path);
        return error == 0 ? std::string() : std::generic_category().message(error);
    }
    auto& filhan = s.Run.Units.Filhan;
    uint8_t attribute = 0;
    uint16_t error = 0;
    filhan.Change_Attributes(dos_name, true, attribute, error);
    filhan.Delete_File(dos_name, error);
    if (error == 0)
        return {};
    return platform::DOS_Error_Text(units::DOS_Error_Of(units::FILHAN::Delete_Codes, error));
}

}  // namespace

Existing Existing_Policy(const Options& o) {
    if (o.Force)
        return Existing::Force;
    if (o.Skip_Existing)
        return Existing::Skip;
    return Existing::Fail;
}

void Count(Session& s, Entry_Result result) {
    switch (result) {
        case Entry_Result::Done:
            ++s.Counts.Done;
            break;
        case Entry_Result::Skipped:
            ++s.Counts.Skipped;
            break;
        case Entry_Result::Failed:
            ++s.Counts.Failed;
            break;
    }
}

Entry_Result Convert_Entry(Session& s, const std::string& image, uint16_t index,
                           Conversion conversion, const units::LString<80>& dos_name,
                           Existing policy) {
    const auto entry = volume::Entry(s.Volume, index);
    const std::string file(entry.File_Name.View());
    auto resolved = platform::Resolve_DOS_Name(s.Files, dos_name.View(), false);
    if (resolved.Host_Error != 0) {
        // The host could not look the name up (out of descriptors, say).
        s.Say(image, file,
              "cannot create " + Shown(dos_name.View()) + ": " + Host_Cause(resolved.Host_Error));
        return Entry_Result::Failed;
    }
    if (resolved.DOS_Error != 0) {
        s.Say(image, file,
              "output name " + Shown(dos_name.View()) + " is not a name DOS accepts (" +
                  platform::DOS_Error_Text(resolved.DOS_Error) + ")");
        return Entry_Result::Failed;
    }
    std::string shown_out = Shown_Output(resolved);
    platform::Host_Files::File_Status status;
    if (s.Files.Entry_Status(resolved.Host_Path, status) == 0) {
        switch (policy) {
            case Existing::Skip:
                s.Say(image, file, shown_out + " exists, skipped");
                return Entry_Result::Skipped;
            case Existing::Fail:
                s.Say(image, file,
                      shown_out + " exists (--force overwrites it, --skip-existing keeps it)");
                return Entry_Result::Failed;
            case Existing::Force:
                if (status.Is_Directory) {
                    s.Say(image, file, shown_out + " is a directory; not overwritten");
                    return Entry_Result::Failed;
                }
                if (auto why = Remove_Existing(s, dos_name, resolved, status.Is_Link);
                    !why.empty()) {
                    s.Say(image, file, "cannot remove the existing " + shown_out + ": " + why);
                    return Entry_Result::Failed;
                }
                // The new file may be spelt otherwise than the old one was.
                resolved = platform::Resolve_DOS_Name(s.Files, dos_name.View(), false);
                shown_out = Shown_Output(resolved);
                break;
        }
    }

    try {
        switch (conversion) {
            case Conversion::Text:
                convert::Convert_Text_File(s.Volume, dos_name, index);
                break;
            case Conversion::Data:
                convert::Convert_Data_File(s.Volume, dos_name, index);
                break;
            case Conversion::Raw:
                convert::Convert_Raw_File(s.Volume, dos_name, index);
                break;
        }
    } catch (const volume::Fatal_Stop&) {
        // The converter has removed what it had written; the next file goes on.
    }
    const auto& outcome = s.Volume.Conversion.Outcome;
    const std::string line = Outcome_Line(outcome, conversion, entry, shown_out);
    if (outcome.Result == volume::Conversion_Result::Converted) {
        if (auto why = Stamp_Date(s, dos_name, entry.Date); !why.empty())
            s.Say(image, file, shown_out + " was written, but its date could not be set: " + why);
    }
    if (line.empty())
        return Entry_Result::Done;
    s.Say(image, file, line);
    return Entry_Result::Failed;
}

}  // namespace cli
