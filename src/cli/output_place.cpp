#include "cli/output_place.h"

#include <cerrno>
#include <filesystem>

#include "cli/text_out.h"
#include "names/names.h"
#include "platform/code_page_437.h"
#include "platform/dos/dos_names.h"

namespace cli {

namespace {

std::string Bytes_Text(uint32_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The file just written and its size, as the user would name it: from where psconv started
// when it lies below, else in full.
std::string Written_Place(Session& s, const units::LString<80>& dos_name) {
    const std::filesystem::path written(
        s.Run.Machine.DOS_Services.Resolve(dos_name.View(), false).Host_Path);
    std::filesystem::path shown = written.lexically_relative(s.Absolute("."));
    if (shown.empty() || *shown.begin() == "..")
        shown = written;
    return Shown_Path(shown.string()) + " (" + Bytes_Text(s.Volume.Conversion.Outcome.Bytes_Out) +
           ")";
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

Output_Place Output_Place_Of(Session& s, const Options& o) {
    Output_Place place;
    place.Directory = s.Absolute(o.Directory ? *o.Directory : ".");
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

int Write_To_Place(Session& s, const std::string& image, const Written_Source& source,
                   uint16_t index, Conversion conversion, const Output_Place& place,
                   const units::LString<80>& dos_name, const Options& o) {
    const std::string& label = source.Label;
    const std::string& failure = source.Failure_Label;
    if (!place.Stream_Error.empty()) {
        s.Say(image, failure, "cannot write to " + place.Stream_Shown + ": " + place.Stream_Error);
        return Exit_Failed;
    }
    if (place.Stream_Fd >= 0) {
        const auto result = Convert_Entry_To_Stream(s, image, index, conversion, place.Stream_Fd,
                                                    place.Stream_Shown);
        if (result == Entry_Result::Done && s.Err_Is_Terminal) {
            s.Say(image, label,
                  "wrote " + Bytes_Text(s.Volume.Conversion.Outcome.Bytes_Out) + " to " +
                      place.Stream_Shown);
        }
        return Exit_Status_Of(result);
    }
    if (auto why = s.Usable_Directory(place.Directory); !why.empty()) {
        s.Say(image, failure, "cannot write into " + Shown_Path(place.Directory) + ": " + why);
        return Exit_Failed;
    }
    if (auto why = s.Write_Into(place.Directory); !why.empty()) {
        s.Say(image, failure, "cannot write into " + Shown_Path(place.Directory) + ": " + why);
        return Exit_Failed;
    }
    const auto result = Convert_Entry(s, image, index, conversion, dos_name, Existing_Policy(o));
    if (result == Entry_Result::Done && s.Err_Is_Terminal)
        s.Say(image, label, "wrote " + Written_Place(s, dos_name));
    return Exit_Status_Of(result);
}

}  // namespace cli
