#include "volume/geometry.h"

#include "platform/disk/disk_source.h"

namespace volume {

// The double-sided PC floppy of p-system-volume-notes.md, the one shape read today.
Volume_Shape Shape_Of(const Volume&) {
    Volume_Shape shape;
    shape.Heads = platform::Disk_Heads;
    shape.Tracks = platform::Disk_Tracks;
    shape.Blocks_Per_Track = platform::Disk_Sectors_Per_Track;
    shape.Blocks = static_cast<int16_t>(shape.Heads * shape.Tracks * shape.Blocks_Per_Track);
    return shape;
}

}  // namespace volume
