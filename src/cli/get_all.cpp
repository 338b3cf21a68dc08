// psconv get-all: every data and setup file (and with --text every TEXT file) of each
// image under its derived name; over several images, side by side in worker processes.
#include <algorithm>
#include <string>

#include "cli/commands.h"
#include "cli/get_all_image.h"
#include "cli/get_all_jobs.h"
#include "cli/outcome_text.h"
#include "cli/text_out.h"

namespace cli {

namespace {

// How many images are converted side by side: as asked, or as many as the processors
// (where the caller lets the default be that), and never more than the images.
std::size_t Jobs_Of(Session& s, const Options& o) {
    std::size_t jobs = o.Jobs > 0              ? static_cast<std::size_t>(o.Jobs)
                       : s.Io.Default_Jobs > 0 ? static_cast<std::size_t>(s.Io.Default_Jobs)
                                               : static_cast<std::size_t>(s.Workers.Processors());
    return std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(o.Operands.size(), 1));
}

// The last line: the counts, which a terminal always gets and a log when something failed
// or is damaged.
std::string Counts_Line(const Outcome_Counts& c, const Options& o) {
    const std::size_t images = o.Operands.size();
    if (c.Failed || c.Images_Failed || c.Images_Not_Written || c.Damaged) {
        std::string line = std::to_string(c.Done) + " converted, ";
        if (c.Damaged)
            line += std::to_string(c.Damaged) + " damaged, ";
        line += std::to_string(c.Skipped) + " skipped, " + std::to_string(c.Failed) + " failed";
        if (c.Images_Failed)
            line += ", " + std::to_string(c.Images_Failed) + " image(s) unusable";
        if (c.Images_Not_Written)
            line += ", " + std::to_string(c.Images_Not_Written) + " image(s) without a directory";
        if (images > 1)
            line += " (" + std::to_string(images) + " images)";
        return line;
    }
    // Everything asked for is there: how much, from where, and where to.
    const int files = c.Done + c.Skipped;
    std::string line;
    if (c.Skipped)
        line = std::to_string(c.Done) + " converted, " + std::to_string(c.Skipped) + " skipped: ";
    line += std::to_string(files) + (files == 1 ? " file from " : " files from ") +
            (images == 1 ? Shown_Path(o.Operands[0]) : std::to_string(images) + " images") +
            " into " + (o.Directory ? Shown_Path(*o.Directory) : "the current directory");
    return line;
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
    const std::size_t total = o.Operands.size();
    const std::size_t jobs = Jobs_Of(s, o);
    std::size_t done = 0;
    Local_Places places(s.Files, o, base);
    if (jobs > 1)
        done = Convert_Side_By_Side(s, o, base, jobs, places);
    // One job, or the images that no worker could take: one after the other, here.
    for (std::size_t n = done; n < total; ++n) {
        if (several)
            s.Progress.Show(Progress_Text(s.Counts, n, total, o.Operands[n]));
        Convert_Image(s, o, base, n, several ? &places : nullptr);
    }
    s.Progress.End();
    const auto& c = s.Counts;
    const bool failed = c.Failed || c.Images_Failed || c.Images_Not_Written;
    if (failed || c.Damaged || s.Err_Is_Terminal)
        s.Say("", "", Counts_Line(c, o));
    if (failed)
        return Exit_Failed;
    return c.Damaged ? Exit_Damaged : Exit_Done;
}

}  // namespace cli
