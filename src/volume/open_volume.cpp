#include "volume/open_volume.h"

namespace volume {

Opened_Volume Open_Volume(const std::string& path, const image::Image_Options& options,
                          bool take_damaged) {
    return Open_Volume(image::Open_Image(path, options), options.Order, take_damaged);
}

Opened_Volume Open_Volume(image::Opened_Image image, std::optional<image::Block_Order> order,
                          bool take_damaged) {
    Opened_Volume v;
    v.Image = std::move(image);
    const std::string path = v.Image.Path;
    if (!v.Image.Bytes && !v.Image.Sectors) {
        v.Error = v.Image.Error.empty() ? path + ": cannot be opened" : v.Image.Error;
        v.Refusal = Shape_Refusal::No_Directory;
        return v;
    }
    // An image that records its sectors keeps its own order: one asked for would be ignored.
    if (order && !v.Image.Bytes) {
        v.Error = path + ": --order (--sides) is for raw images; this is " +
                  image::Format_Description(v.Image.Recorded_Format) +
                  ", which keeps its own order";
        v.Refusal = Shape_Refusal::Order_Not_Raw;
        return v;
    }
    Shape_Result found = Find_Shape(v.Image, order, take_damaged);
    if (found.Refusal != Shape_Refusal::None) {
        v.Refusal = found.Refusal;
        v.Error = path + ": " + found.Error;
        return v;
    }
    v.Shape = found.Shape;
    v.Blocks = image::Open_Reading(v.Image, v.Shape.Reading);
    v.Drive = std::make_unique<image::Volume_Drive>(*v.Blocks, v.Shape.Blocks);
    for (const std::string& line : v.Image.Libdsk_Said)
        v.Notes.push_back(path + ": libdsk says: " + line);
    for (const std::string& line : v.Image.Notes)
        v.Notes.push_back(path + ": " + line);
    if (const std::string cut = Cut_Short_Notice(v.Shape); !cut.empty())
        v.Notes.push_back(path + ": " + cut);
    if (const std::string copy = Directory_Notice(v.Shape); !copy.empty())
        v.Notes.push_back(path + ": " + copy);
    const std::string notice = volume::Notice(v.Image, v.Shape);
    if (!notice.empty())
        v.Notice = path + ": " + notice;
    return v;
}

}  // namespace volume
