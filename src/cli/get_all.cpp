// psconv get-all: every data and setup file (and with --text every TEXT file) of each
// image under its derived name.
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/entry_facts.h"
#include "cli/image_directory.h"
#include "cli/text_out.h"
#include "names/names.h"
#include "volume/directory.h"

namespace cli {

namespace {

// Why get-all --text passes over a file it takes neither as text nor as data.
std::string Passed_Over_Text(const volume::Directory_Entry& e) {
    return "passed over: its kind is " + Kind_Name(e.File_Kind) +
           " and its name ends in none of .TEXT, .SASU, .SADA, .TASU, .TADA, .STSU, .STDA "
           "(--raw copies it)";
}

void Convert_Volume(Session& s, const std::string& image, const Options& o) {
    const uint16_t count = volume::File_Count(s.Volume);
    int taken = 0;
    for (uint16_t i = 1; i <= count; ++i) {
        const auto entry = volume::Entry(s.Volume, i);
        const auto file_class = names::Command_Class(entry);
        const bool as_text = names::Is_Text_Class(file_class);
        Conversion conversion = Conversion::Raw;
        if (!o.Raw) {
            if (!names::Is_Data_Class(file_class) && !(as_text && o.Text)) {
                if (o.Text)
                    s.Say(image, entry.File_Name.View(), Passed_Over_Text(entry));
                continue;
            }
            conversion = as_text ? Conversion::Text : Conversion::Data;
        }
        ++taken;
        const units::LString<80> name =
            o.Raw ? names::Raw_Copy_Name(entry.File_Name) : names::Derived_Command_Name(entry);
        if (auto problem = names::Check_Plain_Name(name.View(), names::Name_Source::From_Disk);
            problem != names::Name_Problem::None) {
            s.Say(image, entry.File_Name.View(),
                  std::string(o.Raw ? "the stored name, " : "the name derived from the disk, ") +
                      Shown(name.View()) +
                      ", is not used: " + std::string(names::Describe(problem)));
            Count(s, Entry_Result::Failed);
            continue;
        }
        Count(s, Convert_Entry(s, image, i, conversion, name, Existing_Policy(o)));
    }
    if (taken == 0) {
        s.Say(image, "",
              o.Raw    ? "no files"
              : o.Text ? "no TEXT, setup or data files"
                       : "no setup or data files");
    }
}

// Images done of all, the files so far, and the image now being read.
std::string Progress_Text(const Session& s, std::size_t done, std::size_t total,
                          const std::string& image) {
    const auto& c = s.Counts;
    return "psconv: " + std::to_string(done) + " of " + std::to_string(total) + " images done, " +
           std::to_string(c.Done + c.Damaged + c.Skipped + c.Failed) + " files so far; now " +
           Shown_Path(image);
}

}  // namespace

int Run_Get_All(Session& s, const Options& o) {
    const std::string base = s.Absolute(o.Directory ? *o.Directory : ".");
    if (const int error = s.Make_Directories(base)) {
        s.Say(base, "", "not usable as the output directory: " + Host_Cause(error));
        return Exit_Failed;
    }
    const bool several = o.Operands.size() > 1;
    // The directory is held open, not its path, where subdirectories are made in it (each
    // image's, the recovered files'): they are made and written into through it, and it is
    // come back to so. One image's files go into it as they go into any directory.
    if (several || o.Recover) {
        if (const int error = s.Files.Hold_Directory(base)) {
            s.Say(base, "", "not usable as the output directory: " + Host_Cause(error));
            return Exit_Failed;
        }
    }
    std::set<std::string> used;
    const std::size_t total = o.Operands.size();
    for (std::size_t n = 0; n < total; ++n) {
        const std::string& image = o.Operands[n];
        if (several)
            s.Progress.Show(Progress_Text(s, n, total, image));
        std::string error;
        bool sound = true;
        if (!(o.Recover ? Load_For_Recovery(s, image, o, error, sound)
                        : s.Load(image, o.Image, error))) {
            s.Say_Image_Error(image, error);
            ++s.Counts.Images_Failed;
            continue;
        }
        std::string directory = base;
        if (several) {
            std::string why;
            directory = Image_Directory(s, base, image, o.Image, used, why);
            if (directory.empty()) {
                s.Say(image, "", why);
                ++s.Counts.Images_Not_Written;
                continue;
            }
        }
        if (auto why = s.Write_Into(directory); !why.empty()) {
            s.Say(image, "", "cannot write into " + Shown_Path(directory) + ": " + why);
            ++s.Counts.Images_Not_Written;
            continue;
        }
        // Each image has a directory of its own: no file of an earlier one can be met again,
        // so what they wrote need not be kept (and memory stays as it is over any number).
        if (several)
            s.Written.clear();
        if (sound)
            Convert_Volume(s, image, o);
        if (o.Recover)
            Recover_Volume(s, image, directory, o, sound);
    }
    s.Progress.End();
    const auto& c = s.Counts;
    const bool failed = c.Failed || c.Images_Failed || c.Images_Not_Written;
    // A log gets the counts when something failed or is damaged; a terminal always.
    if (failed || c.Damaged || s.Err_Is_Terminal) {
        std::string line = std::to_string(c.Done) + " converted, ";
        if (c.Damaged)
            line += std::to_string(c.Damaged) + " damaged, ";
        line += std::to_string(c.Skipped) + " skipped, " + std::to_string(c.Failed) + " failed";
        if (c.Images_Failed)
            line += ", " + std::to_string(c.Images_Failed) + " image(s) unusable";
        if (c.Images_Not_Written)
            line += ", " + std::to_string(c.Images_Not_Written) + " image(s) without a directory";
        if (several)
            line += " (" + std::to_string(total) + " images)";
        s.Say("", "", line);
    }
    if (failed)
        return Exit_Failed;
    return c.Damaged ? Exit_Damaged : Exit_Done;
}

}  // namespace cli
