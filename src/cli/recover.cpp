// psconv get-all --recover: what a volume holds outside its live files (the files of stale
// entries, and files known by their contents) into the folder recovered, converted as their
// kind and class would be, apart from the live files, whose outputs it never touches.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/text_out.h"
#include "names/names.h"
#include "platform/dos/dos_entries.h"
#include "volume/directory.h"
#include "volume/recovery.h"

namespace cli {

namespace {

constexpr const char* Recovered_Folder = "recovered";

// The folder recovered of directory, made when missing; empty, with why, when it cannot be
// had. A symbolic link of that name is no folder of this run's: what it points at (the
// live files' directory, say) is never written through it.
std::string Recovered_Directory(Session& s, const std::string& directory, std::string& why) {
    const std::string path = directory + "/" + Recovered_Folder;
    platform::Host_Files::File_Status status;
    int look = s.Files.Entry_Status(path, status);
    if (look == ENOENT) {
        look = s.Files.Make_Directory(path);
        if (look == 0 || look == EEXIST)
            look = s.Files.Entry_Status(path, status);
    }
    if (look != 0) {
        why = "cannot make the directory " + Shown_Path(path) + ": " + Host_Cause(look);
        return {};
    }
    if (!status.Is_Directory()) {
        why = Shown_Path(path) + " is " + std::string(platform::Describe_Entry(status)) +
              ", not a directory; nothing recovered is written";
        return {};
    }
    return path;
}

// As get-all converts a file of its kind and class: TEXT as text, the six classes into their
// layouts; others, and everything with --raw, as stored.
Conversion Conversion_Of(const volume::Directory_Entry& e, const Options& o) {
    const volume::File_Class c = names::Command_Class(e);
    if (o.Raw)
        return Conversion::Raw;
    if (names::Is_Text_Class(c))
        return Conversion::Text;
    return names::Is_Data_Class(c) ? Conversion::Data : Conversion::Raw;
}

}  // namespace

bool Load_For_Recovery(Session& s, const std::string& image, const Options& o, std::string& error,
                       bool& sound) {
    if (!s.Open(image, o.Image, error, true))
        return false;
    const volume::Volume_Shape& shape = s.Loaded().Shape;
    sound = volume::Directory_Sound(shape) && volume::Load_Directory(s.Volume).Read;
    if (!sound) {
        s.Say(image, "",
              "no copy of the directory is sound" +
                  (shape.Misfit.empty() ? std::string() : " (" + shape.Misfit + ")") +
                  "; only what its blocks hold by their contents is recovered");
    }
    return true;
}

void Recover_Volume(Session& s, const std::string& image, const std::string& directory,
                    const Options& o, bool sound) {
    const volume::Recovery_Scan scan = volume::Find_Recoverable(s.Volume, sound);
    std::vector<volume::Recoverable_File> files;
    std::copy_if(scan.Files.begin(), scan.Files.end(), std::back_inserter(files),
                 [](const auto& f) { return f.Recoverable(); });
    if (files.empty()) {
        s.Say(image, "", "nothing to recover");
        return;
    }
    std::string why;
    const std::string folder = Recovered_Directory(s, directory, why);
    if (folder.empty()) {
        s.Say(image, "", why);
        for (std::size_t i = 0; i < files.size(); ++i)
            Count(s, Entry_Result::Failed);
        return;
    }
    // The recovered files are converted from a directory of their own, in turns of as many
    // as one holds; the live one comes back after.
    const volume::Directory_Buffer live = s.Volume.Directory;
    if (auto cannot = s.Write_Into(folder); !cannot.empty()) {
        s.Say(image, "", "cannot write into " + Shown_Path(folder) + ": " + cannot);
        for (std::size_t i = 0; i < files.size(); ++i)
            Count(s, Entry_Result::Failed);
        return;
    }
    for (std::size_t first = 0; first < files.size();
         first += volume::Directory_Buffer::Max_Files) {
        const std::size_t turn =
            std::min<std::size_t>(files.size() - first, volume::Directory_Buffer::Max_Files);
        s.Volume.Directory = {};
        for (std::size_t k = 0; k < turn; ++k)
            volume::Put_Entry(s.Volume.Directory, static_cast<uint16_t>(k + 1),
                              files[first + k].Entry);
        for (std::size_t k = 0; k < turn; ++k) {
            const volume::Directory_Entry& e = files[first + k].Entry;
            const Conversion conversion = Conversion_Of(e, o);
            const units::LString<80> name = conversion == Conversion::Raw
                                                ? names::Raw_Copy_Name(e.File_Name)
                                                : names::Derived_Command_Name(e);
            if (auto problem = names::Check_Plain_Name(name.View(), names::Name_Source::From_Disk);
                problem != names::Name_Problem::None) {
                s.Say(image, e.File_Name.View(),
                      "the name made from the disk, " + Shown(name.View()) +
                          ", is not used: " + std::string(names::Describe(problem)) +
                          " (get --blocks copies its blocks)");
                Count(s, Entry_Result::Failed);
                continue;
            }
            Count(s, Convert_Entry(s, image, static_cast<uint16_t>(k + 1), conversion, name,
                                   Existing_Policy(o)));
        }
    }
    s.Volume.Directory = live;
    // Back to the directory held before: what could be written into then still can.
    s.Write_Into(directory);
}

}  // namespace cli
