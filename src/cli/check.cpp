// psconv check: reads every block of each volume once and looks its directory over; tells
// the volume, its directory's problems, every unreadable sector and the file it lies in,
// and a verdict for every file. A damaged volume is what this command is for: it is
// reported, never refused.
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/entry_facts.h"
#include "cli/text_out.h"
#include "cli/volume_json.h"
#include "volume/health_check.h"

namespace cli {

int Run_Check(Session& s, const Options& o) {
    std::vector<std::string> json;
    bool all_sound = true;
    for (const auto& image : o.Operands) {
        std::string error;
        // A directory that is sound in no block order is what check is for: it is looked
        // at as it is, not refused.
        if (!s.Open(image, o.Image, error, true)) {
            s.Say_Image_Error(image, error);
            ++s.Counts.Images_Failed;
            if (o.Json)
                json.push_back(Json_Image_Error(image, error));
            continue;
        }
        const volume::Health_Report report =
            volume::Check_Volume(s.Volume, volume::Directory_Sound(s.Loaded().Shape));
        all_sound = all_sound && report.Sound();
        if (o.Json) {
            json.push_back(
                Check_Json(image, s.Volume, report, Shape_Json(s.Loaded()), &s.Loaded().Image));
            continue;
        }
        Write_Check_Text(s.Out, image, s.Volume, report, Shape_Line(s.Loaded()),
                         Header_Line(s.Loaded()), s.Loaded().Image.Sectors.get());
        if (o.Map)
            Write_Check_Map(s.Out, s.Volume, report, s.Out_Is_Terminal);
    }
    if (o.Json)
        Write_Json_Array(s.Out, json);
    s.Out.flush();
    return all_sound && s.Counts.Images_Failed == 0 ? Exit_Done : Exit_Failed;
}

}  // namespace cli
