#include "cli/output_place.h"

#include <filesystem>

#include "cli/text_out.h"
#include "names/names.h"
#include "platform/code_page_437.h"
#include "platform/dos/dos_names.h"

namespace cli {

Output_Place Output_Place_Of(Session& s, const Options& o) {
    Output_Place place{s.Absolute("."), {}};
    if (!o.Output)
        return place;
    const std::string absolute = s.Absolute(*o.Output);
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

std::string Written_Place(Session& s, const units::LString<80>& dos_name) {
    const std::filesystem::path written(
        s.Run.Machine.DOS_Services.Resolve(dos_name.View(), false).Host_Path);
    std::filesystem::path shown = written.lexically_relative(s.Absolute("."));
    if (shown.empty() || *shown.begin() == "..")
        shown = written;
    const uint32_t bytes = s.Volume.Conversion.Outcome.Bytes_Out;
    return Shown_Path(shown.string()) + " (" + std::to_string(bytes) +
           (bytes == 1 ? " byte)" : " bytes)");
}

}  // namespace cli
