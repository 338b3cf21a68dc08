#pragma once

// The volume of a fuzz input in a few hundred bytes, expanded into the 640 blocks of the PC
// floppy: the directory's bytes, extents of blocks filled with a repeated pattern, and the
// sectors that fail (the layout is in fuzz/README.md). Every volume the floppy can hold,
// and every fault of its sectors, can be written so; the fuzzer then mutates the bytes that
// steer the program, not 327680 bytes of which most are zeros.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzz {

inline constexpr int Volume_Blocks = 640;
inline constexpr std::size_t Block_Bytes = 512;
inline constexpr int Directory_Block = 2;
inline constexpr std::size_t Directory_Bytes = 4 * Block_Bytes;  // blocks 2 to 5
inline constexpr int Max_Extents = 32;
inline constexpr int Max_Faults = 8;

// A sector that fails: the block it holds, the BIOS status it gives and how many requests
// it fails before it reads (< 0: never).
struct Block_Fault {
    int Block = 0;
    uint8_t Status = 0x10;
    int Times = -1;
};

struct Block_Faults {
    std::array<Block_Fault, Max_Faults> Faults{};
    int Count = 0;
};

// Where each block of the volume is kept: 512 bytes, zeros until the expansion writes them.
class Block_Sink {
  public:
    virtual uint8_t* Block(int block) = 0;

  protected:
    ~Block_Sink() = default;
};

// Writes the volume at the head of input into sink and its faults into faults; gives what
// follows the head.
std::string_view Expand_Volume(std::string_view input, Block_Sink& sink, Block_Faults& faults);

// The head that expands to blocks (the volume in block order, at most 640 blocks) with
// faults: the directory without its trailing zeros, and each run of blocks that are not all
// zeros an extent of its own bytes.
std::vector<uint8_t> Compact_Volume(const std::vector<uint8_t>& blocks,
                                    const std::vector<Block_Fault>& faults);

}  // namespace fuzz
