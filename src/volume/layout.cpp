#include "volume/layout.h"

#include "volume/open_volume.h"

namespace volume {

namespace {

constexpr int Apple_Track_Bytes = 16 * platform::Half_Block_Bytes;

}  // namespace

Volume_Layout Layout_Of(const Opened_Volume& opened) {
    const Volume_Shape& shape = opened.Shape;
    Volume_Layout layout;
    layout.Blocks = shape.Blocks;
    layout.First_File_Block = shape.First_File_Block;
    if (shape.Reading.Recorded || !opened.Image.Bytes)
        return layout;
    layout.Raw = true;
    layout.Order = shape.Reading.Order;
    layout.Image_Bytes = opened.Image.Bytes->Size();
    switch (shape.Reading.Order) {
        case platform::Block_Order::Alternating:
        case platform::Block_Order::Sequential:
            break;
        case platform::Block_Order::Dos_33:
            layout.Kind = Layout_Kind::Apple_Disk;
            break;
        case platform::Block_Order::Logical:
            layout.Kind = Layout_Kind::Block_File;
            break;
    }
    return layout;
}

bool Beyond_Image(const Volume_Layout& layout, int32_t block) {
    if (!layout.Raw)
        return false;
    const platform::Block_Place place = platform::Place_In_Image(layout.Order, block);
    for (const int64_t offset : place.Offset) {
        if (offset < 0 ||
            static_cast<uint64_t>(offset) + platform::Half_Block_Bytes > layout.Image_Bytes)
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
            const platform::Drive_Address a =
                platform::Place_On_Drive(platform::Floppy_Geometry, block);
            place.Cylinder = a.Track;
            place.Head = a.Head;
            place.Sector = a.Sector;
            break;
        }
        case Layout_Kind::Apple_Disk: {
            const platform::Block_Place halves =
                platform::Place_In_Image(platform::Block_Order::Dos_33, block);
            place.Track = static_cast<int>(halves.Offset[0] / Apple_Track_Bytes);
            for (int half = 0; half < 2; ++half) {
                place.Sectors[half] = static_cast<int>(halves.Offset[half] % Apple_Track_Bytes /
                                                       platform::Half_Block_Bytes);
            }
            break;
        }
        case Layout_Kind::Block_File:
            place.Offset = int64_t{block} * platform::Block_Bytes;
            break;
    }
    return place;
}

}  // namespace volume
