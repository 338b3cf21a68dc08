// What the front ends say of a volume's shape: the reading's name, the verdict, the notice.
#include <cstdio>

#include "volume/shape.h"

namespace volume {

namespace {

std::string Files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string Names(const std::vector<image::Reading>& readings, const std::string& prefix,
                  const char* last_joint) {
    std::string names;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (i > 0)
            names += i + 1 == readings.size() ? last_joint : ", ";
        names += prefix + Reading_Name(readings[i]);
    }
    return names;
}

std::string Status_Text(uint8_t status) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", status);
    return text;
}

}  // namespace

std::string Reading_Name(const image::Reading& reading) {
    return reading.Recorded ? "recorded" : std::string(image::Order_Name(reading.Order));
}

std::string Reading_Text(const image::Opened_Image& image, const image::Reading& reading) {
    if (!reading.Recorded)
        return Reading_Name(reading) + " order";
    if (image.Recorded_Format == image::Image_Format::Floppy)
        return "the sectors of the floppy drive";
    return std::string("the sectors as ") + image::Format_Description(image.Recorded_Format) +
           " records them";
}

std::string Verdict_Text(const Volume_Shape& shape) {
    switch (shape.Evidence) {
        case Order_Evidence::Contents: {
            std::string text = "verified by the contents of " + Files(shape.Files_Fitting);
            if (!shape.Alike.empty())
                text += " (" + Names(shape.Alike, "", " and ") + " order reads them alike)";
            return text;
        }
        case Order_Evidence::Asked:
            return "as given, verified by the contents of " + Files(shape.Files_Fitting);
        case Order_Evidence::Asked_Unchecked:
            return "as given, not verified: no file whose contents can tell the order";
        case Order_Evidence::Asked_Misfit:
            return "as given, though it does not fit: " + shape.Misfit;
        case Order_Evidence::No_Files:
            return "not verified: no file on the volume takes a block";
        case Order_Evidence::Unverifiable:
            return "not verified: no file whose contents can tell the order";
        case Order_Evidence::Misfit_Everywhere:
            return "not verified: what the files hold fits no order (" + shape.Misfit + ")";
        case Order_Evidence::Directory_Unreadable:
            return "not verified: the directory cannot be read (BIOS status " +
                   Status_Text(shape.Directory_Status) + ")";
        case Order_Evidence::Damaged_Directory:
            return "not verified: the directory is sound in no order, and is read as it is" +
                   (shape.Misfit.empty() ? std::string() : " (" + shape.Misfit + ")");
    }
    return {};
}

std::string Notice(const image::Opened_Image& image, const Volume_Shape& shape) {
    const std::string reading = Reading_Text(image, shape.Reading);
    std::string why;
    switch (shape.Evidence) {
        case Order_Evidence::Asked_Misfit:
            return reading + " does not fit what the image holds (" + shape.Misfit +
                   "); reading it so, as asked";
        case Order_Evidence::Unverifiable:
            why = "no file on the volume whose contents can tell it";
            break;
        case Order_Evidence::Misfit_Everywhere:
            why = "what its files hold fits no order: in " + reading + ", " + shape.Misfit;
            break;
        default:
            return {};
    }
    std::string line = "the block order is not verified (" + why + "); reading " + reading +
                       ", the usual one for this image; if its files come out wrong, ";
    if (!shape.Differing.empty())
        line += "try " + Names(shape.Differing, "--order ", " or ") + ", ";
    else
        line += "try another --order, ";
    return line + "or check the volume with psconv check";
}

std::string Directory_Notice(const Volume_Shape& shape) {
    if (!shape.Directory_Copy)
        return {};
    const std::string why =
        shape.Primary_Status != 0
            ? "do not read (BIOS status " + Status_Text(shape.Primary_Status) + ")"
            : "hold no sound directory (" + shape.Primary_Fault + ")";
    return "the directory's blocks 2 to 5 " + why + "; reading its copy in blocks 6 to 9";
}

std::string Cut_Short_Notice(const Volume_Shape& shape) {
    // Only the order found is read past the image's end: a PC floppy dump cut short is
    // still the floppy (its blocks are told by check), an order given says why it does not
    // fit, and a damaged directory is told by check.
    const bool found = shape.Evidence == Order_Evidence::Contents ||
                       shape.Evidence == Order_Evidence::No_Files ||
                       shape.Evidence == Order_Evidence::Unverifiable ||
                       shape.Evidence == Order_Evidence::Misfit_Everywhere;
    if (!found || shape.Reading.Recorded || shape.Reading.Order != image::Block_Order::Logical ||
        shape.Image_Blocks >= shape.Blocks) {
        return {};
    }
    const int32_t lacking = shape.Blocks - shape.Image_Blocks;
    const std::string first = std::to_string(shape.Image_Blocks);
    return "a volume file cut short: its directory claims " + std::to_string(shape.Blocks) +
           " blocks, the image holds " + first + ", so it lacks " +
           (lacking == 1 ? "1 block: block " + first + " is not there"
                         : std::to_string(lacking) + " blocks: blocks " + first + " to " +
                               std::to_string(shape.Blocks - 1) + " are not there");
}

}  // namespace volume
