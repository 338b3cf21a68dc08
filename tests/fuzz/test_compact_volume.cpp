#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compact_volume.h"
#include "volume_builder.h"

using fuzz::Block_Bytes;
using fuzz::Block_Fault;
using fuzz::Block_Faults;
using fuzz::Volume_Blocks;

namespace {

// The volume in block order, every block asked for checked against the volume's bounds.
class Flat_Volume final : public fuzz::Block_Sink {
  public:
    explicit Flat_Volume(uint8_t fill = 0)
        : Bytes(std::size_t{Volume_Blocks} * Block_Bytes, fill) {}
    uint8_t* Block(int block) override {
        EXPECT_TRUE(block >= 0 && block < Volume_Blocks) << block;
        return Bytes.data() + static_cast<std::size_t>(block) * Block_Bytes;
    }
    std::vector<uint8_t> Bytes;
};

std::string Word(unsigned value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

// The head of an input with no directory bytes and one extent.
std::string One_Extent(unsigned first, unsigned blocks, unsigned length, std::string_view pattern) {
    return Word(0) + '\x01' + Word(first) + static_cast<char>(blocks) + Word(length) +
           std::string(pattern);
}

}  // namespace

TEST(Compact_Volume, Gives_Back_A_Builder_Volume_Its_Faults_And_The_Tail) {
    builder::Volume_Builder volume = builder::Demo_Volume();
    volume.Block(300)[7] = 0x5a;  // a block of its own, far from the files
    const std::vector<uint8_t> blocks = volume.Logical_Blocks();
    const std::vector<Block_Fault> faults = {{2, 0x80, -1}, {639, 0x10, 3}};
    std::vector<uint8_t> input = fuzz::Compact_Volume(blocks, faults);
    EXPECT_LT(input.size(), blocks.size() / 10);
    input.insert(input.end(), {'t', 'a', 'i', 'l'});

    Flat_Volume expanded;
    Block_Faults got;
    const std::string_view tail = fuzz::Expand_Volume(
        std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), expanded, got);
    EXPECT_EQ(tail, "tail");
    EXPECT_TRUE(expanded.Bytes == blocks);
    ASSERT_EQ(got.Count, 2);
    EXPECT_EQ(got.Faults[0].Block, 2);
    EXPECT_EQ(got.Faults[0].Status, 0x80);
    EXPECT_EQ(got.Faults[0].Times, -1);
    EXPECT_EQ(got.Faults[1].Block, 639);
    EXPECT_EQ(got.Faults[1].Times, 3);
}

// An extent is its pattern over and over from its first byte, whatever the pattern's length
// against the block's; an empty pattern writes zeros over what was there.
TEST(Compact_Volume, An_Extent_Repeats_Its_Pattern_Across_Its_Blocks) {
    const std::string long_pattern = [] {
        std::string p;
        for (int i = 0; i < 1300; ++i)
            p += static_cast<char>(i * 7 + i / 256);
        return p;
    }();
    for (std::size_t length : {0, 1, 3, 511, 512, 513, 700, 1024, 1300}) {
        const std::string pattern = long_pattern.substr(0, length);
        Flat_Volume expanded(0xee);
        Block_Faults faults;
        fuzz::Expand_Volume(One_Extent(10, 3, static_cast<unsigned>(length), pattern), expanded,
                            faults);
        for (std::size_t at = 0; at < 3 * Block_Bytes; ++at) {
            const uint8_t expected = length == 0 ? 0 : static_cast<uint8_t>(pattern[at % length]);
            ASSERT_EQ(expanded.Bytes[10 * Block_Bytes + at], expected) << length << " at " << at;
        }
        EXPECT_EQ(expanded.Bytes[10 * Block_Bytes - 1], 0xee) << length;
        EXPECT_EQ(expanded.Bytes[13 * Block_Bytes], 0xee) << length;
    }
}

// Fields are held to the volume and to the input: an extent stops at the last block, a
// pattern or a directory at the input's end; past it every field is zero. The directory's
// bytes are written over any extent; a fault's status 0 is a CRC error, times 0 for ever.
TEST(Compact_Volume, Holds_Every_Field_To_The_Volume_And_The_Input) {
    {
        Flat_Volume expanded;
        Block_Faults faults;
        const std::string input = One_Extent(638 + 640, 200, 9000, "ab");
        const std::string_view tail = fuzz::Expand_Volume(input, expanded, faults);
        EXPECT_EQ(expanded.Bytes[638 * Block_Bytes], 'a');
        EXPECT_EQ(expanded.Bytes.back(), 'b');
        EXPECT_EQ(faults.Count, 0);
        EXPECT_EQ(tail, "");
    }
    {
        Flat_Volume expanded;
        Block_Faults faults;
        const std::string input = Word(3) + "DIR" + '\x01' + Word(2) + '\x01' + Word(1) + "x" +
                                  '\x01' + Word(7) + '\0' + '\0' + "rest";
        const std::string_view tail = fuzz::Expand_Volume(input, expanded, faults);
        EXPECT_EQ(std::string(expanded.Bytes.begin() + 2 * Block_Bytes,
                              expanded.Bytes.begin() + 2 * Block_Bytes + 4),
                  "DIRx");
        ASSERT_EQ(faults.Count, 1);
        EXPECT_EQ(faults.Faults[0].Block, 7);
        EXPECT_EQ(faults.Faults[0].Status, 0x10);
        EXPECT_EQ(faults.Faults[0].Times, -1);
        EXPECT_EQ(tail, "rest");
    }
}
