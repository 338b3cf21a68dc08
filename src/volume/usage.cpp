#include "volume/usage.h"

#include <algorithm>

#include "volume/directory.h"

namespace volume {

namespace {

// Blocks 0 and 1 hold the bootstrap; the directory follows up to the file area.
constexpr int16_t Boot_Blocks = 2;

}  // namespace

bool Claimed_Range(const Volume& v, uint16_t index, Block_Range& range) {
    const Volume_Layout& layout = v.Layout;
    const Directory_Entry e = Entry(v, index);
    const int first = std::max<int>(e.First_Block, layout.First_File_Block);
    const int end = std::min<int>(e.End_Block, layout.Blocks);
    if (end <= first)
        return false;
    range = {static_cast<int16_t>(first), static_cast<int16_t>(end - 1)};
    return true;
}

Volume_Usage Usage_Of(const Volume& v) {
    Volume_Usage usage;
    usage.Layout = v.Layout;
    const int blocks = usage.Layout.Blocks;
    usage.Owner.assign(static_cast<std::size_t>(blocks), Free_Block);
    for (int b = 0; b < std::min<int>(usage.Layout.First_File_Block, blocks); ++b)
        usage.Owner[b] = b < Boot_Blocks ? Boot_Block : Directory_Block;
    const uint16_t count = File_Count(v);
    for (uint16_t i = 1; i <= count; ++i) {
        Block_Range range;
        if (!Claimed_Range(v, i, range))
            continue;
        for (int b = range.First; b <= range.Last; ++b) {
            if (usage.Owner[b] == Free_Block)
                usage.Owner[b] = static_cast<uint8_t>(i);
        }
    }
    for (int b = usage.Layout.First_File_Block; b < blocks; ++b) {
        if (usage.Owner[b] != Free_Block)
            continue;
        ++usage.Free_Blocks;
        if (!usage.Unused.empty() && usage.Unused.back().Last == b - 1)
            usage.Unused.back().Last = static_cast<int16_t>(b);
        else
            usage.Unused.push_back({static_cast<int16_t>(b), static_cast<int16_t>(b)});
    }
    return usage;
}

}  // namespace volume
