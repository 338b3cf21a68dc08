#include "cli/convert_entry.h"

#include <cerrno>

#include "cli/damaged_copy.h"
#include "cli/dates.h"
#include "cli/text_out.h"
#include "convert/data_file.h"
#include "convert/raw_file.h"
#include "convert/text.h"
#include "platform/code_page_437.h"
#include "platform/dos/dos_entries.h"
#include "platform/dos/dos_names.h"
#include "volume/directory.h"

namespace cli {

namespace {

using File_Status = platform::Host_Files::File_Status;
using Replacing = platform::New_File::Replacing;

// So many damaged copies of one name are looked for before giving up.
constexpr int Most_Copies = 1000;

// The host's spelling of the file a DOS name resolves to.
std::string Host_Name(const platform::Resolved_Name& resolved) {
    return resolved.Host_Path.substr(resolved.Host_Path.rfind('/') + 1);
}

// While it lives, the file that the DOS services create is held at its close for the
// command to name; one that it has not named by the end is removed.
class Holding {
  public:
    explicit Holding(platform::DOS& dos) : DOS_(dos) { DOS_.Hold_New_Files(true); }
    ~Holding() {
        DOS_.Discard_Held_File();
        DOS_.Hold_New_Files(false);
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

  private:
    platform::DOS& DOS_;
};

void Run_Converter(Session& s, Conversion conversion, const units::LString<80>& dos_name,
                   uint16_t index) {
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
}

}  // namespace

std::string Never_Replaced(Session& s, const std::string& path, const File_Status& entry) {
    if (entry.Type != platform::Host_Files::Kind::Link) {
        if (platform::Force_May_Replace(entry, nullptr))
            return {};
        return std::string(platform::Describe_Entry(entry));
    }
    File_Status target;
    const int look = s.Files.Status(path, target);
    if (look == ENOENT || (look == 0 && platform::Force_May_Replace(entry, &target)))
        return {};
    if (look != 0)
        return "a symbolic link that cannot be followed (" + Host_Cause(look) + ")";
    return "a symbolic link to " + std::string(platform::Describe_Entry(target));
}

namespace {

// The names of the earlier damaged copies of host_name that a sound one makes needless,
// removed; a line says which.
void Remove_Damaged_Copies(Session& s, const std::string& image, const std::string& file,
                           const std::string& host_name) {
    platform::DOS& dos = s.Run.Machine.DOS_Services;
    const std::vector<std::string>* names = dos.Current_Names();
    if (names == nullptr)
        return;
    std::vector<std::string> copies;
    for (const std::string& name : *names) {
        if (Is_Damaged_Copy_Of(name, host_name))
            copies.push_back(name);
    }
    std::string removed, kept;
    for (const std::string& copy : copies) {
        std::string& list = dos.Remove_Current_Entry(copy) == 0 ? removed : kept;
        list += (list.empty() ? "" : ", ") + Shown_Path(copy);
    }
    if (!removed.empty()) {
        s.Say(image, file,
              Shown_Path(host_name) +
                  " is sound now; what earlier runs kept apart as damaged is "
                  "removed (" +
                  removed + ")");
    }
    if (!kept.empty()) {
        s.Say(image, file,
              Shown_Path(host_name) + " is sound now, but what earlier runs kept apart as " +
                  "damaged cannot be removed (" + kept + "): " + Host_Cause(dos.Host_Error()));
    }
}

// The held file, sound, takes its name: never from another file (a name taken meanwhile,
// or one the same to DOS, is this file's failure), unless --force, which replaces a file or
// a link to one.
Entry_Result Name_Sound(Session& s, const std::string& image, const std::string& file,
                        const platform::Resolved_Name& resolved, Existing policy,
                        std::string& named) {
    platform::DOS& dos = s.Run.Machine.DOS_Services;
    const std::string host_name = Host_Name(resolved);
    const std::string shown = Shown_Path(host_name);
    const bool force = policy == Existing::Force;
    std::string path;
    const int error =
        dos.Name_Held_File(host_name, force ? Replacing::Forced : Replacing::Never, &path);
    if (error == EEXIST) {
        s.Say(image, file,
              force ? shown +
                          " was taken while it was written by what --force does not "
                          "replace; left alone, and the new file removed"
                    : shown +
                          " appeared while it was written; left alone, and the new file "
                          "removed (--force replaces it)");
        return Entry_Result::Failed;
    }
    if (error != 0) {
        s.Say(image, file,
              "writing " + shown + " failed at its close: " + Host_Cause(error) +
                  "; nothing was written under its name");
        return Entry_Result::Failed;
    }
    s.Written.emplace(path, file);
    named = path.substr(path.rfind('/') + 1);
    Remove_Damaged_Copies(s, image, file, host_name);
    return Entry_Result::Done;
}

// The held file, damaged, is kept apart under the first free name of a damaged copy, with
// its map beside it; it replaces nothing.
Entry_Result Keep_Damaged(Session& s, const std::string& image, const volume::Directory_Entry& e,
                          const platform::Resolved_Name& resolved, const std::string& damage,
                          bool existing, Conversion conversion, std::string& named) {
    platform::DOS& dos = s.Run.Machine.DOS_Services;
    const std::string file(e.File_Name.View());
    const std::string host_name = Host_Name(resolved);
    const volume::Conversion_Outcome& outcome = s.Volume.Conversion.Outcome;
    std::string copy;
    int error = EEXIST;
    for (int n = 1; n <= Most_Copies && error == EEXIST; ++n) {
        copy = Damaged_Name(host_name, n);
        const std::vector<std::string>* names = dos.Current_Names();
        // The map's name must be free too.
        if (names != nullptr &&
            platform::Match_DOS_Component(
                *names, platform::Host_Name_To_DOS(copy + std::string(Map_Mark))) >= 0) {
            continue;
        }
        error = dos.Name_Held_File(copy, Replacing::Never);
    }
    if (error != 0) {
        s.Say(image, file,
              damage + "; the damaged conversion cannot be kept apart as " + Shown_Path(copy) +
                  ": " + (error == EEXIST ? "no free name" : Host_Cause(error)) +
                  ", and is removed");
        return Entry_Result::Failed;
    }
    s.Written.emplace(resolved.Host_Path, file);
    named = copy;
    const std::string map = copy + std::string(Map_Mark);
    const Map_Source source{image, file, &e, Text_Of_Zeros(outcome, conversion, e)};
    std::string line = damage + "; the conversion is kept apart as " + Shown_Path(copy);
    if (const int map_error = dos.Write_Current_File(map, Damage_Map(outcome, source)))
        line += ", but its map " + Shown_Path(map) + " cannot be written: " + Host_Cause(map_error);
    else if (outcome.Unreadable_Count != 0)
        line += ", which bytes came from which blocks in " + Shown_Path(map);
    if (existing)
        line += "; the existing " + Shown_Path(host_name) + " is left as it was";
    s.Say(image, file, line);
    return Entry_Result::Damaged;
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
        case Entry_Result::Damaged:
            ++s.Counts.Damaged;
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
    platform::DOS& dos = s.Run.Machine.DOS_Services;
    const auto resolved = dos.Resolve(dos_name.View(), false);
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
    const std::string shown_out = Shown_Path(Host_Name(resolved));
    // One run never replaces its own work: two names of a volume may give one file.
    if (const auto earlier = s.Written.find(resolved.Host_Path); earlier != s.Written.end()) {
        s.Say(image, file,
              shown_out + " was written from " + Shown(earlier->second) +
                  " earlier in this run; not overwritten (get -o writes this file under "
                  "another name)");
        return Entry_Result::Failed;
    }
    // A name the directory did not hold is not looked at: what takes it meanwhile, the
    // naming finds.
    File_Status status;
    const bool existing = !resolved.Absent && s.Files.Entry_Status(resolved.Host_Path, status) == 0;
    if (existing) {
        if (const std::string what = Never_Replaced(s, resolved.Host_Path, status); !what.empty()) {
            s.Say(image, file, shown_out + " is " + what + "; not overwritten");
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
                break;
        }
    }

    Holding holding(dos);
    // A file kept takes its p-System date before it takes its name.
    Dating dating(dos, s.Set_Dates ? s.Dates.Time_Of(entry.Date) : std::nullopt);
    Run_Converter(s, conversion, dos_name, index);
    // Its writes, gathered, failed on the host: converted again, the host's answer given to
    // each block's write, it fails at the write, and with the outcome, that a conversion
    // writing block by block meets.
    if (const auto failure = dos.Gathered_Write_Failure()) {
        dos.Replay_Next_File(*failure);
        Run_Converter(s, conversion, dos_name, index);
    }
    const volume::Conversion_Outcome& outcome = s.Volume.Conversion.Outcome;
    if (outcome.Result != volume::Conversion_Result::Converted) {
        s.Say(image, file,
              Outcome_Line(outcome, conversion, entry, shown_out,
                           existing ? convert::Left_Under_Name::Old_File
                                    : convert::Left_Under_Name::Nothing));
        return Entry_Result::Failed;
    }
    const std::string damage = Damage_Text(outcome, conversion, entry);
    std::string named;
    const Entry_Result result = damage.empty() ? Name_Sound(s, image, file, resolved, policy, named)
                                               : Keep_Damaged(s, image, entry, resolved, damage,
                                                              existing, conversion, named);
    if (result != Entry_Result::Failed) {
        if (auto why = dating.Problem(); !why.empty()) {
            s.Say(image, file,
                  Shown_Path(named) + " was written, but its date could not be set: " + why);
        }
    }
    return result;
}

Entry_Result Convert_Entry_To_Stream(Session& s, const std::string& image, uint16_t index,
                                     Conversion conversion, int fd, const std::string& shown) {
    const auto entry = volume::Entry(s.Volume, index);
    const std::string file(entry.File_Name.View());
    platform::DOS& dos = s.Run.Machine.DOS_Services;
    // The converters want a DOS name; no name of the host is looked up for a stream.
    const units::LString<80> stream_name("STREAM");
    dos.Stream_Next_File(fd);
    Run_Converter(s, conversion, stream_name, index);
    // A conversion refused before its create leaves the stream to no file.
    dos.Stream_Next_File(-1);
    const volume::Conversion_Outcome& outcome = s.Volume.Conversion.Outcome;
    if (outcome.Result != volume::Conversion_Result::Converted) {
        s.Say(image, file,
              Outcome_Line(outcome, conversion, entry, shown, convert::Left_Under_Name::Stream));
        return Entry_Result::Failed;
    }
    const std::string damage = Damage_Text(outcome, conversion, entry);
    if (damage.empty())
        return Entry_Result::Done;
    const std::string bytes = Damaged_Bytes_Text(outcome);
    if (bytes.empty()) {
        s.Say(image, file, damage + "; nothing of it went to " + shown);
    } else {
        s.Say(image, file,
              damage + ": " + bytes + " of what went to " + shown + " came from " +
                  (outcome.Unreadable_Count == 1 ? "it" : "them"));
    }
    return Entry_Result::Damaged;
}

}  // namespace cli
