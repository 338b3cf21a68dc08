#include "volume/layout.h"

#include "volume/open_volume.h"

namespace volume {

namespace {

constexpr int Apple_Track_Bytes = 16 * image::Half_Block_Bytes;

}  // namespace

Volume_Layout Layout_Of(const Opened_Volume& opened) {
    const Volume_Shape& shape = opened.Shape;
    Volume_Layout layout;
    layout.Blocks = shape.Blocks;
    switch (shape.Reading.Layout()) {
        case image::Block_Layout::Pc_Floppy:
            break;
        case image::Block_Layout::Apple_16:
            layout.Kind = Layout_Kind::Apple_Disk;
            break;
        case image::Block_Layout::Linear:
            layout.Kind = Layout_Kind::Block_File;
            break;
    }
    layout.First_File_Block = shape.First_File_Block;
    if (shape.Reading.Recorded || !opened.Image.Bytes)
        return layout;
    layout.Raw = true;
    layout.Order = shape.Reading.Order;
    layout.Image_Bytes = opened.Image.Bytes->Size();
    return layout;
}

bool Beyond_Image(const Volume_Layout& layout, int32_t block) {
    if (!layout.Raw)
        return false;
    const image::Block_Place place = image::Place_In_Image(layout.Order, block);
    for (const int64_t offset : place.Offset) {
        if (offset < 0 ||
            static_cast<uint64_t>(offset) + image::Half_Block_Bytes > layout.Image_Bytes)
            return true;
    }
    return false;
}

// The PC floppy's places and the Apple disk's come from the one table of block orders.
Medium_Place Place_Of(const Volume_Layout& layout, int32_t block) {
    Medium_Place place;
    place.Kind = layout.Kind;
    switch (layout.Kind) {
        case Layout_Kind::Pc_Floppy: {
            const image::Drive_Address a = image::Place_On_Drive(platform::Floppy_Geometry, block);
            place.Cylinder = a.Track;
            place.Head = a.Head;
            place.Sector = a.Sector;
            break;
        }
        case Layout_Kind::Apple_Disk: {
            const image::Block_Place halves =
                image::Place_In_Image(image::Block_Order::Dos_33, block);
            place.Track = static_cast<int>(halves.Offset[0] / Apple_Track_Bytes);
            for (int half = 0; half < 2; ++half) {
                place.Sectors[half] = static_cast<int>(halves.Offset[half] % Apple_Track_Bytes /
                                                       image::Half_Block_Bytes);
            }
            break;
        }
        case Layout_Kind::Block_File:
            place.Offset = int64_t{block} * image::Block_Bytes;
            break;
    }
    return place;
}

}  // namespace volume
