#include "compact_volume.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fuzz {

namespace {

// A pattern's length is a 16-bit field: an extent of the compact form written from a
// volume holds at most this many blocks of its bytes.
constexpr int Max_Exact_Blocks = 65535 / Block_Bytes;
constexpr uint8_t Default_Status = 0x10;  // a CRC error

// Reads the fields of the head in turn; past the input's end every field is zero.
class Reader {
  public:
    explicit Reader(std::string_view input) : Input_(input) {}
    unsigned Byte() {
        if (At_ >= Input_.size())
            return 0;
        return static_cast<uint8_t>(Input_[At_++]);
    }
    unsigned Word() {
        const unsigned low = Byte();
        return low | Byte() << 8;
    }
    // At most length bytes, fewer when the input ends first.
    std::string_view Bytes(std::size_t length) {
        const std::string_view bytes = Input_.substr(std::min(At_, Input_.size()), length);
        At_ += bytes.size();
        return bytes;
    }
    std::string_view Rest() const { return Input_.substr(std::min(At_, Input_.size())); }

  private:
    std::string_view Input_;
    std::size_t At_ = 0;
};

// The bytes of an extent are its pattern over and over from its first byte. A pattern
// shorter than a block is laid out once in a run of a block and a pattern more, so that
// each block is one copy from within it, at the block's place in the period.
class Pattern_Fill {
  public:
    explicit Pattern_Fill(std::string_view pattern) : Pattern_(pattern) {
        if (Pattern_.empty() || Pattern_.size() >= Block_Bytes)
            return;
        const std::size_t length = Block_Bytes + Pattern_.size();
        std::memcpy(Period_, Pattern_.data(), Pattern_.size());
        for (std::size_t filled = Pattern_.size(); filled < length;) {
            const std::size_t more = std::min(filled, length - filled);
            std::memcpy(Period_ + filled, Period_, more);
            filled += more;
        }
    }

    // The extent's block index (counted from its first) into to.
    void Fill(std::size_t index, uint8_t* to) const {
        const std::size_t size = Pattern_.size();
        if (size == 0) {
            std::memset(to, 0, Block_Bytes);
            return;
        }
        const std::size_t start = index * Block_Bytes % size;
        if (size < Block_Bytes) {
            std::memcpy(to, Period_ + start, Block_Bytes);
            return;
        }
        const std::size_t first = std::min(Block_Bytes, size - start);
        std::memcpy(to, Pattern_.data() + start, first);
        std::memcpy(to + first, Pattern_.data(), Block_Bytes - first);
    }

  private:
    std::string_view Pattern_;
    uint8_t Period_[2 * Block_Bytes];
};

void Append(std::vector<uint8_t>& out, const uint8_t* bytes, std::size_t count) {
    const std::size_t at = out.size();
    out.resize(at + count);
    if (count > 0)
        std::memcpy(out.data() + at, bytes, count);
}

void Put_Byte(std::vector<uint8_t>& out, std::size_t value) {
    const uint8_t byte = static_cast<uint8_t>(value);
    Append(out, &byte, 1);
}

void Put_Word(std::vector<uint8_t>& out, std::size_t value) {
    const uint8_t word[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Append(out, word, 2);
}

bool All_Zeros(const uint8_t* bytes, std::size_t count) {
    return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == 0; });
}

}  // namespace

std::string_view Expand_Volume(std::string_view input, Block_Sink& sink, Block_Faults& faults) {
    Reader in(input);
    // The directory is written last, over any extent, so that its bytes are the head's.
    const std::string_view directory = in.Bytes(std::min<std::size_t>(in.Word(), Directory_Bytes));

    const unsigned extents = in.Byte() % (Max_Extents + 1);
    for (unsigned e = 0; e < extents; ++e) {
        const int first = static_cast<int>(in.Word() % Volume_Blocks);
        const int blocks = std::min(static_cast<int>(in.Byte()), Volume_Blocks - first);
        const unsigned length = in.Word();
        const Pattern_Fill fill(in.Bytes(std::min<std::size_t>(length, blocks * Block_Bytes)));
        for (int k = 0; k < blocks; ++k)
            fill.Fill(static_cast<std::size_t>(k), sink.Block(first + k));
    }

    for (std::size_t at = 0; at < directory.size(); at += Block_Bytes) {
        const std::size_t part = std::min(Block_Bytes, directory.size() - at);
        std::memcpy(sink.Block(Directory_Block + static_cast<int>(at / Block_Bytes)),
                    directory.data() + at, part);
    }

    faults.Count = static_cast<int>(in.Byte() % (Max_Faults + 1));
    for (int f = 0; f < faults.Count; ++f) {
        Block_Fault& fault = faults.Faults[static_cast<std::size_t>(f)];
        fault.Block = static_cast<int>(in.Word() % Volume_Blocks);
        const unsigned status = in.Byte();
        fault.Status = status != 0 ? static_cast<uint8_t>(status) : Default_Status;
        const unsigned times = in.Byte();
        fault.Times = times != 0 ? static_cast<int>(times) : -1;
    }
    return in.Rest();
}

std::vector<uint8_t> Compact_Volume(const std::vector<uint8_t>& blocks,
                                    const std::vector<Block_Fault>& faults) {
    const int count = static_cast<int>(
        std::min(blocks.size() / Block_Bytes, static_cast<std::size_t>(Volume_Blocks)));
    auto block = [&](int b) { return blocks.data() + static_cast<std::size_t>(b) * Block_Bytes; };
    auto is_zeros = [&](int b) { return All_Zeros(block(b), Block_Bytes); };
    auto in_directory = [](int b) {
        return b >= Directory_Block &&
               static_cast<std::size_t>(b - Directory_Block) * Block_Bytes < Directory_Bytes;
    };
    std::vector<uint8_t> out;

    std::size_t directory = 0;
    if (count > Directory_Block) {
        directory = std::min(Directory_Bytes, (count - Directory_Block) * Block_Bytes);
        while (directory > 0 && block(Directory_Block)[directory - 1] == 0)
            --directory;
    }
    Put_Word(out, directory);
    if (directory > 0)
        Append(out, block(Directory_Block), directory);

    std::vector<uint8_t> extents;
    int extent_count = 0;
    for (int b = 0; b < count;) {
        if (in_directory(b) || is_zeros(b)) {
            ++b;
            continue;
        }
        int end = b + 1;
        while (end < count && end - b < Max_Exact_Blocks && !in_directory(end) && !is_zeros(end))
            ++end;
        const std::size_t bytes = static_cast<std::size_t>(end - b) * Block_Bytes;
        Put_Word(extents, static_cast<std::size_t>(b));
        Put_Byte(extents, static_cast<std::size_t>(end - b));
        Put_Word(extents, bytes);
        Append(extents, block(b), bytes);
        ++extent_count;
        b = end;
    }
    if (extent_count > Max_Extents || faults.size() > static_cast<std::size_t>(Max_Faults))
        throw std::length_error("a volume of more extents or faults than the compact form holds");
    Put_Byte(out, static_cast<std::size_t>(extent_count));
    Append(out, extents.data(), extents.size());

    Put_Byte(out, faults.size());
    for (const Block_Fault& fault : faults) {
        Put_Word(out, static_cast<std::size_t>(fault.Block));
        Put_Byte(out, fault.Status);
        Put_Byte(out, static_cast<std::size_t>(fault.Times < 0 ? 0 : fault.Times));
    }
    return out;
}

}  // namespace fuzz
