#include "image/sector_image.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

constexpr int Apple_Track_Bytes = 16 * Half_Block_Bytes;
constexpr int Apple_Track_Blocks = 8;
constexpr int Apple_35_Tracks = 35;
constexpr int Apple_40_Tracks = 40;

// The most blocks an order's medium holds: a volume file of more has no image in it.
int32_t Order_Blocks(Block_Order order) {
    switch (order) {
        case Block_Order::Alternating:
        case Block_Order::Sequential:
            return Floppy_Blocks;
        case Block_Order::Dos_33:
            return Apple_40_Tracks * Apple_Track_Blocks;
        case Block_Order::Logical:
            break;
    }
    return Max_Volume_Blocks;
}

}  // namespace

std::string Medium_Text(const Medium_Geometry& g, Block_Layout layout) {
    switch (layout) {
        case Block_Layout::Pc_Floppy:
            return "a PC floppy (" + std::to_string(g.Heads) + " sides of " +
                   std::to_string(g.Cylinders) + " tracks of " + std::to_string(g.Sectors) +
                   " sectors of " + std::to_string(g.Sector_Bytes) + " bytes)";
        case Block_Layout::Apple_16:
            return "an Apple II disk (" + std::to_string(g.Cylinders) + " tracks of " +
                   std::to_string(g.Sectors) + " sectors of " + std::to_string(g.Sector_Bytes) +
                   " bytes)";
        case Block_Layout::Linear:
            break;
    }
    return "a volume file of " + std::to_string(Medium_Blocks(g)) + " blocks";
}

namespace {

std::string Order_Medium_Text(Block_Order order) {
    return Layout_Of(order) == Block_Layout::Apple_16 ? "an Apple II disk's 280 or 320 blocks"
                                                      : "a PC floppy's 640 blocks";
}

bool Fits(const Medium_Geometry& geometry, Block_Layout layout, Block_Order order) {
    const Block_Layout wanted = Layout_Of(order);
    if (wanted == Block_Layout::Linear || layout == wanted)
        return true;
    return layout == Block_Layout::Linear && Medium_Blocks(geometry) <= Order_Blocks(order);
}

uint64_t Image_Bytes_Of(const Sector_Survey& survey, Block_Order order) {
    const int32_t blocks = Medium_Blocks(survey.Geometry);
    switch (order) {
        case Block_Order::Alternating:
        case Block_Order::Sequential:
            return uint64_t{Floppy_Blocks} * Block_Bytes;
        case Block_Order::Dos_33: {
            int tracks = survey.Geometry.Cylinders;
            if (survey.Layout == Block_Layout::Linear)
                tracks = blocks <= Apple_35_Tracks * Apple_Track_Blocks ? Apple_35_Tracks
                                                                        : Apple_40_Tracks;
            return uint64_t(std::max(tracks, 0)) * Apple_Track_Bytes;
        }
        case Block_Order::Logical:
            break;
    }
    return uint64_t(std::max(blocks, 0)) * Block_Bytes;
}

}  // namespace

int Sector_Image::Count(Image_Unit unit) const {
    return static_cast<int>(std::count(Units.begin(), Units.end(), unit));
}

std::string Image_Refusal(const Medium_Geometry& geometry, Block_Layout layout, Block_Order order) {
    if (Fits(geometry, layout, order))
        return {};
    std::vector<std::string> fits;
    for (const Block_Order other : Block_Orders) {
        if (!Fits(geometry, layout, other))
            continue;
        const std::string endings = Image_Endings_Of(other);
        fits.push_back(std::string(Order_Name(other)) +
                       (endings.empty() ? "" : " (" + endings + ")"));
    }
    std::string orders;
    for (std::size_t i = 0; i < fits.size(); ++i)
        orders += (i == 0 ? "" : i + 1 == fits.size() ? " or " : ", ") + fits[i];
    return Medium_Text(geometry, layout) + " does not fit " + std::string(Order_Name(order)) +
           " order, which holds " + Order_Medium_Text(order) + "; write it in " + orders + " order";
}

Sector_Image Make_Sector_Image(const Sector_Survey& survey, Block_Order order) {
    Sector_Image image;
    image.Order = order;
    const uint64_t bytes =
        Fits(survey.Geometry, survey.Layout, order) ? Image_Bytes_Of(survey, order) : 0;
    image.Bytes.assign(bytes, 0);
    image.Units.assign(bytes / Image_Unit_Bytes, Image_Unit::Absent);
    const auto size = static_cast<std::size_t>(survey.Geometry.Sector_Bytes);
    const bool whole_blocks = size == Block_Bytes;
    if ((!whole_blocks && size != Half_Block_Bytes) ||
        survey.Bytes.size() < survey.Sectors.size() * size)
        return image;
    for (std::size_t i = 0; i < survey.Sectors.size(); ++i) {
        const Surveyed_Sector& sector = survey.Sectors[i];
        if (sector.Of.Block < 0)
            continue;
        const Block_Place place = Place_In_Image(order, sector.Of.Block);
        const bool read = !Sector_Survey::Unread(sector.Record);
        // A 512-byte sector is both halves of its block; a 256-byte one the half it is.
        for (int half = 0; half < 2; ++half) {
            if (!whole_blocks && half != sector.Of.Part)
                continue;
            const int64_t offset = place.Offset[half];
            if (offset < 0 || static_cast<uint64_t>(offset) + Image_Unit_Bytes > bytes)
                continue;
            const uint8_t* from =
                survey.Bytes.data() + i * size + (whole_blocks ? half * Image_Unit_Bytes : 0);
            std::memcpy(image.Bytes.data() + offset, from, Image_Unit_Bytes);
            image.Units[static_cast<std::size_t>(offset / Image_Unit_Bytes)] =
                read ? Image_Unit::Read : Image_Unit::Unread;
        }
    }
    return image;
}

}  // namespace image
