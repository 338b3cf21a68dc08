#pragma once

// The files a volume still holds outside its directory: stale entries in the slots past the
// file count (the filer's removal leaves the last one there), and files known by what their
// blocks hold, found in the unused regions, or in the whole volume when no copy of the
// directory is sound. Each with how sure it is and why. What counts, and why so:
// recovery-notes.md.

#include <cstdint>
#include <string>
#include <vector>

#include "volume/directory.h"
#include "volume/usage.h"
#include "volume/volume.h"

namespace volume {

enum class Found_By : uint8_t {
    Stale_Entry,  // a slot past the file count
    Contents,     // what the blocks hold
};

enum class Confidence : uint8_t {
    High,
    Medium,
    Low,
    None,  // written over: nothing is left to recover
};

struct Recoverable_File {
    Found_By How = Found_By::Contents;
    uint16_t Slot = 0;  // the stale entry's slot; 0 for a file found by its contents
    // What is recovered, as a directory entry the converters read: the stale entry (its
    // blocks cut short before any a live file takes), or one made for the file found, with
    // its kind, its blocks and a name from its first block and kind. A name a live file (or
    // an earlier recovered one) has is never used: such a stale entry is named as a find is.
    Directory_Entry Entry;
    bool Renamed = false;     // a stale entry whose stored name was taken
    int16_t Claimed_End = 0;  // the stale entry's own end block
    bool Text_Header = true;  // a TEXT file: whether its two header blocks are its own
    Confidence Sure = Confidence::Low;
    std::string Why;  // why so sure, in a sentence
    std::vector<Block_Range> Unreadable;

    bool Recoverable() const { return Sure != Confidence::None; }
    // The blocks that hold it: a TEXT file found without its header begins at its pages,
    // though its entry counts the two blocks before them that the conversion skips.
    int16_t First_Block() const {
        return Text_Header ? Entry.First_Block : static_cast<int16_t>(Entry.First_Block + 2);
    }
};

struct Recovery_Scan {
    // No sound directory: every block of the file area was looked at, none as a live file's.
    bool Whole_Volume = false;
    std::vector<Recoverable_File> Files;  // in block order
};

// The blocks a reading of every block (the health check's) keeps for the scan, so that it
// reads none of them again: each block's bytes, or that it did not read. Blocks all zero,
// as free space mostly is, are kept without their bytes.
class Kept_Blocks {
  public:
    explicit Kept_Blocks(int32_t volume_blocks);
    void Keep(int32_t block, const uint8_t* bytes, bool read);
    // The block's bytes, or nullptr when it did not read; kept says whether it was kept.
    const uint8_t* Block(int32_t block, bool& kept) const;

  private:
    static constexpr int32_t Not_Kept = -1, Unread = -2, Zeros = -3;
    std::vector<int32_t> Where_;  // per block: Not_Kept, Unread, Zeros, or its offset
    std::vector<uint8_t> Bytes_;
};

// Whether the block is one the scan of Find_Recoverable may look at: free, or (with no
// sound directory) in the file area.
bool Scanned_Block(const Volume_Usage& usage, bool directory_sound, int32_t block);

// The directory in v.Directory is the volume's (directory_sound) or none is sound, and the
// whole volume is scanned. Blocks are read through the block reader, but for those kept.
Recovery_Scan Find_Recoverable(Volume& v, bool directory_sound, const Kept_Blocks* kept = nullptr);

}  // namespace volume
