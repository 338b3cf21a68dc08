#pragma once

// The checks that the shape of a volume is found by (shape.cpp): whether a reading of an
// image shows a sound directory, and whether what its files hold fits the reading. The
// rules and why: volume-shape-notes.md.

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/open_image.h"
#include "volume/volume.h"

namespace volume::shape {

// The directory's blocks: 2 to 5, and on a volume that keeps a copy of it, 6 to 9; the
// files begin after them.
inline constexpr int32_t Directory_First_Block = 2;
inline constexpr int32_t Directory_Copy_First_Block = 6;
inline constexpr int32_t Directory_Blocks = 4;
inline constexpr int16_t Files_After_Directory = 6;
inline constexpr int16_t Files_After_Directory_Copy = 10;

// Reads the four blocks from first on (2, or 6 for the copy) into the buffer; the status of
// the first that did not read, or 0.
uint8_t Read_Directory_Blocks(image::Block_Source& source, Directory_Buffer& directory,
                              int32_t first = Directory_First_Block);

struct Directory_Check {
    bool Header_Sound = false;  // the header reads as a p-System volume's
    bool Sound = false;         // and the count, the claim and every entry too
    // The header is sound, but it claims more blocks than the image holds in the reading.
    bool Claims_Too_Many = false;
    int32_t Claimed = 0;  // the header's count of blocks on the volume
    std::string Why;      // the first fault found
};
// medium: the blocks the image holds in the reading. The header's end of the directory is
// block 6, or 10 on a volume that keeps a copy in blocks 6 to 9.
Directory_Check Check_Directory(const Directory_Buffer& directory, int32_t medium);

// What one file's contents say of a reading: nothing (its kind carries no check, or the
// check could not tell), that they fit it, or that they cannot be what the kind says.
enum class Fit : uint8_t { None, Fits, Misfit };

// The checks of what a file holds, on its bytes, which the recovery of removed files uses
// too (recovery-notes.md). A page of a TEXT file: whole lines of text, then NUL to its end;
// an empty page tells nothing.
Fit Check_Page(const uint8_t* page, int bytes);
// The blocks a CODE file takes by its segment dictionary (its first block): the end of its
// furthest segment; 0 when the block is no dictionary of printable names whose segments
// follow it.
int Code_File_Blocks(const uint8_t* dictionary);
// Whether every segment the dictionary uses has a name of its own: eight printable bytes,
// not all blank, as the compilers write them. A block that merely holds a few words and
// then zeros passes Code_File_Blocks; a scan for dictionaries among unused blocks asks
// this too.
bool Named_Segments(const uint8_t* dictionary);
// The format version of a data or setup file's header block (byte 10), and whether the
// record layouts know it.
uint8_t Data_Version(const uint8_t* header);
bool Known_Data_Version(uint8_t version);

struct File_Evidence {
    Fit Result = Fit::None;
    std::string Misfit;                // the file's name and why ("HELLO.TEXT is not text")
    std::vector<int32_t> Blocks_Seen;  // the blocks the check looked at
};

// Where the bytes of a TEXT page lie in the image: the offsets of its blocks' halves in a
// raw reading, its blocks in the recorded one.
struct Page_Place {
    bool Recorded = false;
    int Blocks = 0;
    int64_t At[4] = {};
    auto operator<=>(const Page_Place&) const = default;
};
// What a page's check found: the bytes it read (0 when a block did not read), and its fit.
struct Page_Verdict {
    int Bytes = 0;
    Fit Result = Fit::None;
};
// The TEXT pages the checks of one image's readings have read, by their places: a reading
// that puts a page where another had it takes its verdict, without reading or checking the
// page again (the PC floppy's orders share their first track, sequential and logical all
// of side 0).
class Checked_Pages {
  public:
    const Page_Verdict* Find(const Page_Place& place) const;
    void Keep(const Page_Place& place, const Page_Verdict& verdict);

  private:
    std::map<Page_Place, Page_Verdict> Pages_;
};

struct Contents_Check {
    std::vector<File_Evidence> Files;  // of the files whose check could tell
    bool File_Blocks = false;          // some file takes a block
};
// The entries of a sound directory, read through the reading; pages: those of the image's
// readings checked so far.
Contents_Check Check_Contents(image::Block_Source& source, const image::Reading& reading,
                              const Directory_Buffer& directory, Checked_Pages& pages);

// Whether two readings give the same bytes (and statuses) for these blocks.
bool Blocks_Alike(image::Block_Source& a, image::Block_Source& b,
                  const std::vector<int32_t>& blocks);
// Whether two readings give the same directory, and the same bytes for every block of
// every file in it.
bool Read_Alike(image::Block_Source& a, const Directory_Buffer& a_directory, image::Block_Source& b,
                const Directory_Buffer& b_directory);

// A name from the disk as a message can show it: bytes outside 32 to 126 as '?'.
std::string Plain(std::string_view name);

}  // namespace volume::shape
