#pragma once

// One scripted command's run: the emulated machine that every conversion goes through,
// the image in drive A, the messages, and the counts of what was done.

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/dates.h"
#include "cli/progress.h"
#include "image/open_image.h"
#include "platform/dos/host_files.h"
#include "platform/screen/console.h"
#include "volume/emulated_run.h"
#include "volume/open_volume.h"

namespace cli {

// The converters ask nothing; a read would mean end of input.
class No_Input : public platform::Line_Source {
  public:
    bool Read_Line(std::string&) override { return false; }
};

struct Outcome_Counts {
    int Done = 0;
    int Damaged = 0;  // kept apart as damaged copies
    int Skipped = 0;
    int Failed = 0;
    int Images_Failed = 0;
    int Images_Not_Written = 0;  // no output directory could be had for them
    // Images refused because their block order is ambiguous: the command needs --order.
    int Images_Ambiguous = 0;

    void Add(const Outcome_Counts& other) {
        Done += other.Done;
        Damaged += other.Damaged;
        Skipped += other.Skipped;
        Failed += other.Failed;
        Images_Failed += other.Images_Failed;
        Images_Not_Written += other.Images_Not_Written;
        Images_Ambiguous += other.Images_Ambiguous;
    }
};

// A message as standard error gets it: one line in a log or a pipe; on a terminal of known
// width, wrapped at its blanks to the width, the lines after the first indented, so that a
// narrow terminal breaks it where it still reads.
std::string Message_Lines(std::string_view line, bool terminal, int columns);

class Session {
  public:
    explicit Session(const Command_Io& io);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One message line on standard error: psconv: IMAGE: FILE: text.
    void Say(std::string_view image, std::string_view file, std::string_view text);
    // A message line made already (without its line end), written as Say writes one.
    void Say_Line(std::string_view line);
    // An image's own error line, which may name the image already.
    void Say_Image_Error(const std::string& image, const std::string& error);

    // Opens the image into drive A, its volume's shape found (a notice said when it is not
    // verified), and reads its directory; false, with the reason in error, when either
    // fails.
    bool Load(const std::string& image, const image::Image_Options& options, std::string& error);
    // Only opens the image into drive A, its volume's shape found, for a command that reads
    // the directory itself; take_damaged opens a volume whose directory is sound in no
    // block order as it is (volume::Open_Volume).
    bool Open(const std::string& image, const image::Image_Options& options, std::string& error,
              bool take_damaged = false);
    // The same of an image opened already (Raw_Image_Of, a test's sectors in memory), which
    // its Path names.
    bool Open(image::Opened_Image opened, std::optional<image::Block_Order> order,
              std::string& error, bool take_damaged = false);
    // The volume loaded last: its image and its shape.
    const volume::Opened_Volume& Loaded() const { return Loaded_; }

    // The host directory DOS takes as current, so that the converters' DOS names are
    // plain file names in it; held open from now on (host_files.h). The temporaries that
    // runs killed outright left there are removed first, and a line says so. made_holding:
    // the names of a directory this run has just made, which need not be read then. Empty,
    // or why the directory cannot be written into.
    std::string Write_Into(const std::string& absolute_directory,
                           const std::vector<std::string>* made_holding = nullptr);

    // path as an absolute host path: relative ones are taken from where psconv started.
    std::string Absolute(const std::string& path) const;
    // Makes the directory and the missing ones above it; 0 or the host errno.
    int Make_Directories(const std::string& absolute_path);
    // Empty when the path is a directory; otherwise why it cannot be written into.
    std::string Usable_Directory(const std::string& absolute_path);

    // What the command was given to run with.
    const Command_Io Io;
    std::ostream& Out;
    std::ostream& Err;
    const bool Err_Is_Terminal;
    const bool Out_Is_Terminal;
    // On a terminal, the line below the messages that says how far a long command is.
    Progress_Line Progress;
    // The real host files, used when the caller gave none.
    platform::Posix_Host_Files Own_Files;
    platform::Posix_Host_Files& Files;
    platform::Posix_Worker_Processes Own_Workers;
    platform::Worker_Processes& Workers;
    No_Input Input;
    volume::Emulated_Run Run;
    volume::Volume& Volume;
    Outcome_Counts Counts;
    // Whether the files written get their p-System date as their modification time.
    bool Set_Dates = true;
    File_Dates Dates;
    // The files written in this run, by host path, and the p-System file each came from.
    std::map<std::string, std::string> Written;

  private:
    bool Insert_Loaded(const std::string& image, std::string& error);
    std::string Start_Directory_;
    volume::Opened_Volume Loaded_;
    int Err_Columns_;
};

}  // namespace cli
