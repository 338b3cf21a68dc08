// psconv image: the sectors of any image psconv reads (flux, a bitstream, an archive's
// sectors, a raw image in any order) written as a sector image in the order that the output's
// name gives, the sectors that did not read as zeros, and a GNU ddrescue mapfile of what
// did not read.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/text_out.h"
#include "cli/whole_file.h"
#include "image/mapfile.h"
#include "image/reading_sectors.h"
#include "image/sector_image.h"
#include "psconv_version.h"

namespace cli {

namespace {

// As the block reader tries a block: a drive's sector may read on a later try.
constexpr int Tries = 3;

std::string Count_Text(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

struct Sector_Counts {
    int All = 0, Unread = 0, Recovered = 0, Conflict = 0;
};

Sector_Counts Counts_Of(const image::Sector_Survey& survey) {
    Sector_Counts counts;
    for (const image::Surveyed_Sector& sector : survey.Sectors) {
        if (sector.Of.Block < 0)
            continue;
        ++counts.All;
        counts.Unread += image::Sector_Survey::Unread(sector.Record);
        counts.Recovered += sector.Record.State == image::Sector_State::Recovered;
        counts.Conflict += sector.Record.State == image::Sector_State::Conflict;
    }
    return counts;
}

std::string Mapfile_Of(const std::string& image, const std::string& out,
                       const image::Sector_Survey& survey, const image::Sector_Image& made,
                       const Sector_Counts& counts) {
    const int read_first = counts.All - counts.Unread - counts.Recovered - counts.Conflict;
    std::vector<std::string> comments = {
        std::string("Mapfile. Created by psconv ") + build_info::Version,
        "Image: " + Shown_Path(out) + ", " + std::string(image::Order_Name(made.Order)) +
            " order, of " + Shown_Path(image) + ": " +
            image::Medium_Text(survey.Geometry, survey.Layout),
        "Sectors: " + std::to_string(counts.All) + ", " + std::to_string(read_first) +
            " read on the first try, " + std::to_string(counts.Recovered) + " recovered, " +
            std::to_string(counts.Conflict) + " with good copies that disagree (the first kept), " +
            std::to_string(counts.Unread) + " did not read (-, zeros in the image)"};
    if (made.Count(image::Image_Unit::Absent) > 0)
        comments.push_back("? marks what the medium has no sector for (zeros in the image)");
    return image::Mapfile_Text(comments, image::Mapfile_Runs(made));
}

}  // namespace

int Run_Image(Session& s, const Options& o) {
    const std::string& image = o.Operands[0];
    const std::string& out = *o.Output;
    if (o.Mapfile && s.Absolute(*o.Mapfile) == s.Absolute(out)) {
        s.Say("", "",
              "image: the mapfile and the image are one file, " + Shown_Path(out) +
                  "; give each a name of its own");
        return Exit_Usage;
    }
    // What has the names is looked at before the disk is read, which a drive takes long for.
    for (const std::string* path : {&out, o.Mapfile ? &*o.Mapfile : nullptr}) {
        if (path == nullptr)
            continue;
        if (auto why = Output_Refusal(s, *path, o.Force); !why.empty()) {
            s.Say(image, "", why);
            return Exit_Failed;
        }
    }
    const image::Block_Order order =
        o.Output_Order ? *o.Output_Order : *image::Order_Of_Image_Name(out);
    std::string error;
    if (!s.Open(image, o.Image, error, true)) {
        s.Say_Image_Error(image, error);
        // Here --order is the written image's.
        if (s.Loaded().Refusal == volume::Shape_Refusal::Ambiguous)
            s.Say(image, "", "psconv image reads it in the order that --read-order gives");
        return Exit_Failed;
    }
    const volume::Opened_Volume& opened = s.Loaded();
    image::Reading_Sectors sectors(opened.Image, opened.Shape.Reading);
    if (sectors.Map() == nullptr) {
        s.Say(image, "", "holds no sectors to write");
        return Exit_Failed;
    }
    const image::Medium_Geometry geometry = sectors.Map()->Geometry();
    if (auto why = image::Image_Refusal(geometry, sectors.Layout(), order); !why.empty()) {
        s.Say(image, "", why);
        return Exit_Failed;
    }
    const image::Sector_Survey survey =
        image::Survey_Sectors(*sectors.Map(), sectors.Layout(), Tries, true);
    const image::Sector_Image made = image::Make_Sector_Image(survey, order);
    const Sector_Counts counts = Counts_Of(survey);

    if (auto why = Write_Whole_File(s, out, made.Bytes, o.Force); !why.empty()) {
        s.Say(image, "", why);
        return Exit_Failed;
    }
    int status = Exit_Done;
    if (o.Mapfile) {
        const std::string text = Mapfile_Of(image, out, survey, made, counts);
        const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (auto why = Write_Whole_File(s, *o.Mapfile, bytes, o.Force); !why.empty()) {
            s.Say(image, "", why);
            status = Exit_Failed;
        }
    }
    if (counts.Unread > 0) {
        s.Say(image, "",
              Shown_Path(out) + " was written, but " + std::to_string(counts.Unread) + " of its " +
                  std::to_string(counts.All) + " sectors did not read and " +
                  (counts.Unread == 1 ? "is" : "are") + " zeros (" +
                  (o.Mapfile
                       ? Shown_Path(*o.Mapfile) + " marks " + (counts.Unread == 1 ? "it" : "them")
                       : std::string("--mapfile writes where they lie")) +
                  "; psconv check " + Shown_Path(image) + " names the files they lie in)");
        status = Exit_Failed;
    }
    if (counts.Conflict > 0) {
        s.Say(image, "",
              Count_Text(counts.Conflict, "sector has", "sectors have") +
                  " good copies that disagree: the first is written (psconv check lists them)");
    }
    if (const int absent = made.Count(image::Image_Unit::Absent); absent > 0) {
        s.Say(image, "",
              Count_Text(absent / 2, "block", "blocks") + " of " + Shown_Path(out) +
                  " lie past the end of " + image::Medium_Text(geometry, sectors.Layout()) +
                  ": zeros" + (o.Mapfile ? ", ? in the mapfile" : ""));
    }
    if (status == Exit_Done && s.Err_Is_Terminal) {
        s.Say(image, "",
              "wrote " + Shown_Path(out) + " (" + std::to_string(made.Bytes.size()) + " bytes" +
                  (counts.Recovered > 0 ? ", " + Count_Text(counts.Recovered, "sector", "sectors") +
                                              " recovered on a later revolution"
                                        : std::string()) +
                  ")");
    }
    return status;
}

}  // namespace cli
