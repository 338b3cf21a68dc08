#include "volume/layout.h"

#include "platform/disk/disk_source.h"

namespace volume {

// The double-sided PC floppy of p-system-volume-notes.md, the one layout read today.
Volume_Layout Layout_Of(const Volume&) {
    Volume_Layout layout;
    layout.Heads = platform::Disk_Heads;
    layout.Tracks = platform::Disk_Tracks;
    layout.Blocks_Per_Track = platform::Disk_Sectors_Per_Track;
    layout.Blocks = static_cast<int16_t>(layout.Heads * layout.Tracks * layout.Blocks_Per_Track);
    return layout;
}

}  // namespace volume
