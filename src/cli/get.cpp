// psconv get: one file of a volume into a DOS file, or into a stream.
#include <cerrno>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/text_out.h"
#include "names/names.h"
#include "platform/code_page_437.h"
#include "platform/dos/dos_names.h"
#include "volume/directory.h"

namespace cli {

namespace {

// Where the output goes: -o names a file, or a directory (existing, or written with a
// trailing slash) for the derived name; without -o the derived name where psconv started.
// "-o -", and an -o path that is (or leads through links to) a FIFO, a terminal or another
// character device, or standard output itself, is a stream.
struct Output_Place {
    std::string Directory;
    std::string Name;  // empty for the derived name
    int Stream_Fd = -1;
    bool Own_Stream = false;  // opened here, and to be closed here
    std::string Stream_Shown;
    std::string Stream_Error;  // a stream that cannot be opened: why
};

Output_Place Place_Of(Session& s, const Options& o) {
    Output_Place place;
    place.Directory = s.Absolute(".");
    if (!o.Output)
        return place;
    if (*o.Output == "-") {
        place.Stream_Fd = platform::Host_Files::Standard_Output;
        place.Stream_Shown = "standard output";
        return place;
    }
    const std::string absolute = s.Absolute(*o.Output);
    if (const int error = s.Files.Open_Stream(absolute, place.Stream_Fd, place.Own_Stream);
        error != EINVAL) {
        place.Stream_Shown = Shown_Path(*o.Output);
        if (error != 0) {
            place.Stream_Fd = -1;
            place.Stream_Error = Host_Cause(error);
        }
        return place;
    }
    platform::Host_Files::File_Status status;
    if ((s.Files.Status(absolute, status) == 0 && status.Is_Directory()) ||
        o.Output->ends_with('/')) {
        place.Directory = absolute;
        return place;
    }
    const std::filesystem::path path(absolute);
    // DOS names are code page 437; the host's are UTF-8.
    const std::string host_name = path.filename().string();
    place.Name = platform::Utf8_To_Cp437(host_name, true);
    if (platform::DOS_Name_To_Host(place.Name) != host_name)
        throw Usage_Error{"cannot write " + Shown_Path(*o.Output) +
                          ": it holds a character that DOS names (code page 437) do not have"};
    if (auto problem = names::Check_Plain_Name(place.Name, names::Name_Source::Typed);
        problem != names::Name_Problem::None)
        throw Usage_Error{"cannot write " + Shown_Path(*o.Output) + ": " +
                          std::string(names::Describe(problem))};
    place.Directory = path.parent_path().string();
    return place;
}

// The stream opened for -o, closed when the command ends.
class Stream_Guard {
  public:
    Stream_Guard(platform::Host_Files& files, const Output_Place& place)
        : Files_(files), Fd_(place.Own_Stream ? place.Stream_Fd : -1) {}
    ~Stream_Guard() {
        if (Fd_ >= 0)
            Files_.Close(Fd_);
    }
    Stream_Guard(const Stream_Guard&) = delete;
    Stream_Guard& operator=(const Stream_Guard&) = delete;

  private:
    platform::Host_Files& Files_;
    int Fd_;
};

// The file just written and its size, as the user would name it: from where psconv started
// when it lies below, else in full.
std::string Written_Place(Session& s, const units::LString<80>& dos_name) {
    const std::filesystem::path written(
        s.Run.Machine.DOS_Services.Resolve(dos_name.View(), false).Host_Path);
    std::filesystem::path shown = written.lexically_relative(s.Absolute("."));
    if (shown.empty() || *shown.begin() == "..")
        shown = written;
    return Shown_Path(shown.string());
}

std::string Bytes_Text(uint32_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

int Exit_Status_Of(Entry_Result result) {
    switch (result) {
        case Entry_Result::Failed:
            return Exit_Failed;
        case Entry_Result::Damaged:
            return Exit_Damaged;
        case Entry_Result::Done:
        case Entry_Result::Skipped:
            break;
    }
    return Exit_Done;
}

}  // namespace

int Run_Get(Session& s, const Options& o) {
    const std::string& image = o.Operands[0];
    // The name as typed, in the code page 437 characters that names on the disk are made of.
    const std::string wanted = platform::Utf8_To_Cp437(o.Operands[1], true);

    const Output_Place place = Place_Of(s, o);
    const Stream_Guard stream_guard(s.Files, place);
    std::string error;
    if (!s.Load(image, o.Image, error)) {
        s.Say_Image_Error(image, error);
        return Exit_Failed;
    }
    const uint16_t index = names::Find_Entry_Any_Case(s.Volume, wanted);
    if (index == 0) {
        s.Say(image, wanted, "no such file on the volume");
        return Exit_Failed;
    }
    const auto entry = volume::Entry(s.Volume, index);
    const std::string stored(entry.File_Name.View());
    const auto file_class = names::Command_Class(entry);
    Conversion conversion = Conversion::Raw;
    if (!o.Raw) {
        if (!names::Is_Text_Class(file_class) && !names::Is_Data_Class(file_class)) {
            s.Say(image, stored,
                  "neither a TEXT file nor a data or setup file; not converted (--raw copies "
                  "its bytes)");
            return Exit_Failed;
        }
        conversion = names::Is_Text_Class(file_class) ? Conversion::Text : Conversion::Data;
    }
    if (!place.Stream_Error.empty()) {
        s.Say(image, stored, "cannot write to " + place.Stream_Shown + ": " + place.Stream_Error);
        return Exit_Failed;
    }
    if (place.Stream_Fd >= 0) {
        const auto result = Convert_Entry_To_Stream(s, image, index, conversion, place.Stream_Fd,
                                                    place.Stream_Shown);
        if (result == Entry_Result::Done && s.Err_Is_Terminal) {
            s.Say(image, stored,
                  "wrote " + Bytes_Text(s.Volume.Conversion.Outcome.Bytes_Out) + " to " +
                      place.Stream_Shown);
        }
        return Exit_Status_Of(result);
    }
    units::LString<80> dos_name(place.Name);
    if (place.Name.empty()) {
        dos_name =
            o.Raw ? names::Raw_Copy_Name(entry.File_Name) : names::Derived_Command_Name(entry);
        if (auto problem = names::Check_Plain_Name(dos_name.View(), names::Name_Source::From_Disk);
            problem != names::Name_Problem::None) {
            s.Say(image, stored,
                  std::string(o.Raw ? "the stored name, " : "the name derived from the disk, ") +
                      Shown(dos_name.View()) +
                      ", is not used: " + std::string(names::Describe(problem)) + " (give -o)");
            return Exit_Failed;
        }
    }
    if (auto why = s.Usable_Directory(place.Directory); !why.empty()) {
        s.Say(image, stored, "cannot write into " + Shown_Path(place.Directory) + ": " + why);
        return Exit_Failed;
    }
    if (auto why = s.Write_Into(place.Directory); !why.empty()) {
        s.Say(image, stored, "cannot write into " + Shown_Path(place.Directory) + ": " + why);
        return Exit_Failed;
    }
    const auto result = Convert_Entry(s, image, index, conversion, dos_name, Existing_Policy(o));
    if (result == Entry_Result::Done && s.Err_Is_Terminal) {
        s.Say(image, stored,
              "wrote " + Written_Place(s, dos_name) + " (" +
                  Bytes_Text(s.Volume.Conversion.Outcome.Bytes_Out) + ")");
    }
    return Exit_Status_Of(result);
}

}  // namespace cli
