#include "cli/session.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "cli/text_out.h"
#include "platform/screen/wrapped_lines.h"
#include "volume/directory.h"

namespace cli {

Session::Session(const Command_Io& io)
    : Io(io),
      Out(io.Out),
      Err(io.Err),
      Err_Is_Terminal(io.Err_Is_Terminal),
      Out_Is_Terminal(io.Out_Is_Terminal),
      Progress(io.Err, io.Err_Is_Terminal, io.Err_Columns),
      Files(io.Files != nullptr ? *io.Files : Own_Files),
      Workers(io.Workers != nullptr ? *io.Workers : Own_Workers),
      Run({.Files = Files, .Input = Input}),
      Volume(Run.Volume),
      Err_Columns_(io.Err_Columns) {
    Files.Current_Directory(Start_Directory_);
}

std::string Message_Lines(std::string_view line, bool terminal, int columns) {
    // Under the text that follows "psconv: ".
    constexpr std::size_t Indent = 8;
    if (!terminal || columns <= 0)
        return std::string(line) + "\n";
    return platform::Wrapped(line, static_cast<std::size_t>(columns), Indent) + "\n";
}

void Session::Say(std::string_view image, std::string_view file, std::string_view text) {
    std::string line = "psconv: ";
    if (!image.empty())
        line += Shown_Path(image) + ": ";
    if (!file.empty())
        line += Shown(file) + ": ";
    line += text;
    Say_Line(line);
}

void Session::Say_Line(std::string_view line) {
    // One write for the message's lines, and for the progress line taken away and put back
    // around them.
    std::string lines = Message_Lines(line, Err_Is_Terminal, Err_Columns_);
    lines.pop_back();
    Err << Progress.Around(lines);
    Err.flush();
}

void Session::Say_Image_Error(const std::string& image, const std::string& error) {
    if (error.starts_with(image + ":"))
        Say("", "", Shown_Path(error));
    else
        Say(image, "", Shown_Path(error));
}

bool Session::Open(const std::string& image, const image::Image_Options& options,
                   std::string& error, bool take_damaged) {
    Run.Insert(0, nullptr);
    Loaded_ = volume::Open_Volume(image, options, take_damaged);
    return Insert_Loaded(image, error);
}

bool Session::Open(image::Opened_Image opened, std::optional<image::Block_Order> order,
                   std::string& error, bool take_damaged) {
    Run.Insert(0, nullptr);
    const std::string image = opened.Path;
    Loaded_ = volume::Open_Volume(std::move(opened), order, take_damaged);
    return Insert_Loaded(image, error);
}

bool Session::Insert_Loaded(const std::string& image, std::string& error) {
    if (!Loaded_.Disk()) {
        if (Loaded_.Refusal == volume::Shape_Refusal::Ambiguous)
            ++Counts.Images_Ambiguous;
        error = Loaded_.Error.empty() ? "cannot open the image" : Loaded_.Error;
        return false;
    }
    for (const std::string& note : Loaded_.Notes)
        Say_Image_Error(image, note);
    if (!Loaded_.Notice.empty())
        Say_Image_Error(image, Loaded_.Notice);
    Run.Insert(0, Loaded_.Disk());
    Volume.Disk.Source_Drive = 0;
    Volume.Layout = volume::Layout_Of(Loaded_);
    Volume.Directory_Copy[0] = Loaded_.Shape.Directory_Copy;
    return true;
}

bool Session::Load(const std::string& image, const image::Image_Options& options,
                   std::string& error) {
    if (!Open(image, options, error))
        return false;
    const volume::Directory_Read read = volume::Load_Directory(Volume);
    if (!read.Read) {
        char text[80];
        std::snprintf(text, sizeof text, "the directory cannot be read (BIOS status %02X)",
                      read.BIOS_Status);
        error = text;
        return false;
    }
    return true;
}

namespace {

constexpr std::size_t Names_Shown = 4;

// Some names of a list, and how many more.
std::string Some_Names(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < Names_Shown; ++i)
        text += (i > 0 ? ", " : "") + Shown_Path(names[i]);
    if (names.size() > Names_Shown)
        text += ", and " + std::to_string(names.size() - Names_Shown) + " more";
    return text;
}

}  // namespace

std::string Session::Write_Into(const std::string& absolute_directory,
                                const std::vector<std::string>* made_holding) {
    // Without a descriptor to hold it by, it is reached by its path: no file can be made
    // then anyway, and the creates say why.
    if (const int error = Files.Set_Current_Directory(absolute_directory);
        error != 0 && error != EMFILE && error != ENFILE) {
        return std::generic_category().message(error);
    }
    if (made_holding != nullptr)
        Run.Machine.DOS_Services.Know_Current_Names(*made_holding);
    const auto stale = Run.Machine.DOS_Services.Remove_Stale_Temporaries();
    std::string line;
    if (!stale.Removed.empty()) {
        line = "removed " + std::to_string(stale.Removed.size()) +
               (stale.Removed.size() == 1 ? " unfinished file" : " unfinished files") +
               " of psconv runs that were ended before they finished (" +
               Some_Names(stale.Removed) + ")";
    }
    if (!stale.Running.empty()) {
        line += std::string(line.empty() ? "" : "; ") + "left alone " +
                std::to_string(stale.Running.size()) +
                (stale.Running.size() == 1 ? " unfinished file" : " unfinished files") +
                " of processes that still run (" + Some_Names(stale.Running) + ")";
    }
    if (!line.empty())
        Say(absolute_directory, "", line);
    return {};
}

std::string Session::Absolute(const std::string& path) const {
    const std::filesystem::path given(path);
    std::string absolute =
        (given.is_absolute() ? given : std::filesystem::path(Start_Directory_) / given)
            .lexically_normal()
            .string();
    if (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

std::string Session::Usable_Directory(const std::string& absolute_path) {
    platform::Host_Files::File_Status status;
    if (const int error = Files.Status(absolute_path, status))
        return std::generic_category().message(error);
    return status.Is_Directory() ? std::string() : "not a directory";
}

int Session::Make_Directories(const std::string& absolute_path) {
    std::string path;
    for (const auto& part : std::filesystem::path(absolute_path)) {
        path = (std::filesystem::path(path) / part).string();
        if (part == "/" || part.empty())
            continue;
        const int error = Files.Make_Directory(path);
        if (error != 0 && error != EEXIST)
            return error;
    }
    platform::Host_Files::File_Status status;
    if (const int error = Files.Status(absolute_path, status))
        return error;
    return status.Is_Directory() ? 0 : ENOTDIR;
}

}  // namespace cli
