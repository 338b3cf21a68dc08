#include "cli/convert_entry.h"

#include <filesystem>

#include "cli/dates.h"
#include "cli/text_out.h"
#include "convert/data_file.h"
#include "convert/raw_file.h"
#include "convert/text.h"
#include "platform/dos/dos_entries.h"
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

using File_Status = platform::Host_Files::File_Status;

// Makes room for the new file under --force, through DOS as the menu does. A link goes
// now (a create never takes its place); a read-only file loses its read-only mode; the
// file itself stays until the new one, whole, takes its place. Empty, or why not.
std::string Make_Room(Session& s, const units::LString<80>& dos_name, const File_Status& entry,
                      bool& made_writable) {
    auto& filhan = s.Run.Units.Filhan;
    uint16_t error = 0;
    if (!platform::Attributes_May_Change(entry)) {
        filhan.Delete_File(dos_name, error);
        if (error != 0) {
            return "cannot remove the link: " + platform::DOS_Error_Text(units::DOS_Error_Of(
                                                    units::FILHAN::Delete_Codes, error));
        }
    } else if (!entry.Owner_Writable) {
        uint8_t attribute = 0;
        filhan.Change_Attributes(dos_name, true, attribute, error);
        if (error != 0) {
            return "cannot take its read-only mode off: " +
                   platform::DOS_Error_Text(
                       units::DOS_Error_Of(units::FILHAN::Attribute_Codes, error));
        }
        made_writable = true;
    }
    return {};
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
    auto resolved = s.Run.Machine.DOS_Services.Resolve(dos_name.View(), false);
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
    // One run never replaces its own work: two names of a volume may give one file.
    if (const auto earlier = s.Written.find(resolved.Host_Path); earlier != s.Written.end()) {
        s.Say(image, file,
              shown_out + " was written from " + Shown(earlier->second) +
                  " earlier in this run; not overwritten (get -o writes this file under "
                  "another name)");
        return Entry_Result::Failed;
    }
    bool made_writable = false;
    File_Status status;
    if (s.Files.Entry_Status(resolved.Host_Path, status) == 0) {
        // What --force could put out of the way: a file (its read-only mode off), a link.
        if (!platform::Attributes_May_Change(status) && !platform::Delete_May_Remove(status)) {
            s.Say(image, file,
                  shown_out + " is " + std::string(platform::Describe_Entry(status)) +
                      "; not overwritten");
            return Entry_Result::Failed;
        }
        switch (policy) {
            case Existing::Skip:
                s.Say(image, file, shown_out + " exists, skipped");
                return Entry_Result::Skipped;
            case Existing::Fail:
                s.Say(image, file,
                      shown_out + " exists (--force overwrites it, --skip-existing keeps it)");
                return Entry_Result::Failed;
            case Existing::Force:
                if (auto why = Make_Room(s, dos_name, status, made_writable); !why.empty()) {
                    s.Say(image, file, "cannot replace the existing " + shown_out + ": " + why);
                    return Entry_Result::Failed;
                }
                // Without the link, the new file is spelt as the name is.
                resolved = s.Run.Machine.DOS_Services.Resolve(dos_name.View(), false);
                shown_out = Shown_Output(resolved);
                break;
        }
    }

    // A file kept takes its p-System date before it takes its name.
    Dating dating(s.Run.Machine.DOS_Services,
                  s.Set_Dates ? s.Dates.Time_Of(entry.Date) : std::nullopt);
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
    const volume::Conversion_Outcome& outcome = s.Volume.Conversion.Outcome;
    if (outcome.Result == volume::Conversion_Result::Converted) {
        s.Written.emplace(resolved.Host_Path, file);
    } else if (made_writable) {
        // The old file stays as it was.
        uint8_t attribute = 1;
        uint16_t error = 0;
        s.Run.Units.Filhan.Change_Attributes(dos_name, true, attribute, error);
    }
    const std::string line = Outcome_Line(outcome, conversion, entry, shown_out);
    if (outcome.Result == volume::Conversion_Result::Converted) {
        if (auto why = dating.Problem(); !why.empty())
            s.Say(image, file, shown_out + " was written, but its date could not be set: " + why);
    }
    if (line.empty())
        return Entry_Result::Done;
    s.Say(image, file, line);
    return Entry_Result::Failed;
}

}  // namespace cli
