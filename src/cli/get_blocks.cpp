// psconv get --blocks: a run of a volume's blocks as they are, in the volume's block order,
// written as the raw copy of a file made of them.
#include <string>

#include "cli/commands.h"
#include "cli/convert_entry.h"
#include "cli/output_place.h"
#include "cli/text_out.h"
#include "volume/directory.h"

namespace cli {

namespace {

// The run is the one file of a directory of its own, which the raw copy reads as it reads
// any entry; named by its blocks in messages.
constexpr uint16_t Run_Slot = 1;

std::string Span_Text(const Block_Span& span) {
    return std::to_string(span.First) + "-" + std::to_string(span.Last);
}

}  // namespace

int Run_Get_Blocks(Session& s, const Options& o) {
    const std::string& image = o.Operands[0];
    const Block_Span span = *o.Blocks;
    const Output_Place place = Output_Place_Of(s, o);
    const Stream_Guard stream_guard(s.Files, place);
    std::string error;
    // Any volume that opens, damaged or not: its directory plays no part.
    if (!s.Open(image, o.Image, error, true)) {
        s.Say_Image_Error(image, error);
        return Exit_Failed;
    }
    const int32_t blocks = s.Volume.Layout.Blocks;
    if (span.Last >= blocks) {
        s.Say(image, "",
              "blocks " + std::to_string(span.First) + " to " + std::to_string(span.Last) +
                  " are not all on the volume, whose blocks are 0 to " +
                  std::to_string(blocks - 1));
        return Exit_Failed;
    }
    volume::Directory_Entry run;
    run.First_Block = static_cast<int16_t>(span.First);
    run.End_Block = static_cast<int16_t>(span.Last + 1);
    run.File_Kind = volume::Kind::Untyped;
    run.File_Name = units::LString<15>(Span_Text(span));
    run.Last_Block_Bytes = 512;
    s.Volume.Directory = {};
    volume::Put_Entry(s.Volume.Directory, Run_Slot, run);

    const units::LString<80> dos_name(place.Name.empty() ? "BLOCKS" + Span_Text(span) + ".BIN"
                                                         : place.Name);
    return Write_To_Place(s, image, {Span_Text(span), ""}, Run_Slot, Conversion::Raw, place,
                          dos_name, o);
}

}  // namespace cli
