#pragma once

// Inside the recovery (recovery.cpp): the blocks read once and kept a while, the run of TEXT
// pages from a block on, and the scan of one unused region for files known by their
// contents. Rules and reasons: recovery-notes.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "volume/recovery.h"
#include "volume/shape_checks.h"

namespace volume::recovery {

inline constexpr int Block_Bytes = 512;

// The blocks of the volume through the block reader, each read once while it is among the
// last few asked for (the scan looks a few blocks ahead and back).
class Block_Cache {
  public:
    // kept: blocks read already, which are not asked for again (none: every block is read).
    Block_Cache(Volume& v, const Kept_Blocks* kept);
    Block_Cache(const Block_Cache&) = delete;
    Block_Cache& operator=(const Block_Cache&) = delete;

    // The block's 512 bytes, or nullptr when it does not read.
    const uint8_t* Block(int32_t block);
    // Blocks block and block + 1 into page (1024 bytes); false when either does not read.
    bool Page(int32_t block, uint8_t* page);
    // What the page from block on is (shape::Check_Page), kept for the last few asked: the
    // scan asks each twice, once as a header and once as a page. None when it does not
    // read.
    std::optional<shape::Fit> Page_Fit(int32_t block);
    int32_t Volume_Blocks() const { return Volume_Blocks_; }
    const Volume_Layout& Layout() const { return V_.Layout; }

  private:
    static constexpr int Slots = 8;
    struct Slot {
        int32_t Block = -1;
        bool Read = false;
        uint8_t Bytes[Block_Bytes] = {};
    };
    struct Fit_Slot {
        int32_t Block = -1;
        std::optional<shape::Fit> Fit;
    };
    Volume& V_;
    const Kept_Blocks* Kept_;
    int32_t Volume_Blocks_ = 0;
    Slot Slots_[Slots];
    Fit_Slot Fits_[Slots];
};

// Why a run of TEXT pages ends.
enum class Text_End : uint8_t {
    Limit,     // the blocks looked at end (the entry's end, the unused region's)
    Not_Text,  // the page there is not text
    Empty,     // the page there is all NUL, which the editor never writes
    Unread,    // a block of the page there does not read
};

struct Text_Run {
    int32_t End = 0;  // the block after the last page that is sound text
    int Pages = 0;
    Text_End Why = Text_End::Limit;
};
// The pages of sound text from block first on, two blocks each, as long as they lie before
// limit.
Text_Run Text_Pages(Block_Cache& cache, int32_t first, int32_t limit);

// Whether the two blocks from block on may be a TEXT file's header: they read, and are not
// a page of text (the header holds the editor's state).
bool Text_Header_At(Block_Cache& cache, int32_t block);

// The files the region's blocks hold by their contents, in block order, appended to out.
// live_after: the name of the live file right after the region, for a CODE file whose
// dictionary runs past the region into it.
void Scan_Region(Block_Cache& cache, Block_Range region, const std::string& live_after,
                 std::vector<Recoverable_File>& out);

// "blocks 46 and 47 are no page of text", ...: where and why a run of pages ended;
// limit_text says it of the run that reached its limit.
std::string Text_End_Text(const Text_Run& run, int32_t limit, std::string_view limit_text);

// Blocks first to end - 1 that do not read, as runs.
std::vector<Block_Range> Unreadable_In(Block_Cache& cache, int32_t first, int32_t end);
// Notes in f the blocks first to end - 1 that do not read, and names them in its reason: a
// sure file is then less sure.
void Note_Unreadable(Block_Cache& cache, Recoverable_File& f, int32_t first, int32_t end);

}  // namespace volume::recovery
