// psconv check: reads every block of each volume once and looks its directory over; tells
// the volume, its directory's problems, every unreadable sector and the file it lies in,
// how each sector of the medium was read, and a verdict for every file; draws the medium
// with --svg. A damaged volume is what this command is for: it is reported, never refused.
#include <string>
#include <vector>

#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/entry_facts.h"
#include "cli/text_out.h"
#include "cli/volume_json.h"
#include "cli/whole_file.h"
#include "volume/health_check.h"

namespace cli {

namespace {

// The picture of the loaded volume's medium into o.Svg; false when it cannot be drawn or
// written (said why).
bool Write_Picture(Session& s, const Options& o, const std::string& image,
                   const volume::Health_Report& report) {
    if (auto why = Svg_Refusal(report); !why.empty()) {
        s.Say(image, "", why);
        return false;
    }
    const std::string svg = Check_Svg(image, s.Volume, report);
    const std::span bytes(reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
    if (auto why = Write_Whole_File(s, *o.Svg, bytes, o.Force); !why.empty()) {
        s.Say(image, "", why);
        return false;
    }
    return true;
}

}  // namespace

bool Check_Loaded(Session& s, const Options& o, const std::string& image,
                  std::vector<std::string>& json) {
    const volume::Health_Report report = volume::Check_Volume(s.Volume, s.Loaded());
    if (o.Json)
        json.push_back(
            Check_Json(image, s.Volume, report, Shape_Json(s.Loaded()), &s.Loaded().Image));
    else
        Write_Check_Text(s.Out, image, s.Volume, report, Shape_Line(s.Loaded()),
                         Header_Line(s.Loaded()), s.Loaded().Image.Sectors.get());
    if (o.Map && !o.Json)
        Write_Check_Map(s.Out, s.Volume, report, s.Out_Is_Terminal);
    const bool drawn = !o.Svg || Write_Picture(s, o, image, report);
    return report.Sound() && drawn;
}

int Run_Check(Session& s, const Options& o) {
    if (o.Svg) {
        // Before the disk is read, which a drive takes long for.
        if (auto why = Output_Refusal(s, *o.Svg, o.Force); !why.empty()) {
            s.Say(o.Operands[0], "", why);
            return Exit_Failed;
        }
    }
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
        all_sound = Check_Loaded(s, o, image, json) && all_sound;
    }
    if (o.Json)
        Write_Json_Array(s.Out, json);
    s.Out.flush();
    return all_sound && s.Counts.Images_Failed == 0 ? Exit_Done : Exit_Failed;
}

}  // namespace cli
