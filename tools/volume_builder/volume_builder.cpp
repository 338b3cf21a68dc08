#include "volume_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace builder {

namespace {

constexpr int Directory_First_Block = 2;
constexpr int Directory_Bytes = 4 * Block_Bytes;
constexpr int Entry_Bytes = 26;
constexpr int Max_Entries = 77;
constexpr int Text_Page_Bytes = 1024;
constexpr uint8_t CR = 13;
constexpr uint8_t DLE = 16;
// The largest indentation one DLE count byte holds (32 + 223 = 255).
constexpr int Max_Dle_Blanks = 255 - 32;
// 13 Dec 84 in the p-System's packed form: month in bits 0-3, day 4-8, year 9-15.
constexpr uint16_t Demo_Date = 12 | (13 << 4) | (84 << 9);

void Put_Word(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Stores a name as an LSTRING of capacity positions: the length byte (or its override)
// and at most capacity characters.
void Put_Name(uint8_t* at, const std::string& name, int length_byte, int capacity) {
    const int stored = std::min<int>(static_cast<int>(name.size()), capacity);
    at[0] = static_cast<uint8_t>(length_byte >= 0 ? length_byte : stored);
    std::copy_n(name.begin(), stored, at + 1);
}

void Put_Entry(uint8_t* at, const Entry& entry) {
    Put_Word(at + 0, entry.First_Block);
    Put_Word(at + 2, entry.End_Block);
    Put_Word(at + 4, entry.File_Kind);
    Put_Name(at + 6, entry.File_Name, entry.Name_Length_Byte, 15);
    Put_Word(at + 22, entry.Last_Block_Bytes);
    Put_Word(at + 24, entry.Date);
}

// A small deterministic generator, so that a seed always gives the same body.
class Filler {
  public:
    explicit Filler(uint32_t seed) : State_(seed * 2654435761u + 0x9E3779B9u) {}
    uint8_t Next() {
        State_ ^= State_ << 13;
        State_ ^= State_ >> 17;
        State_ ^= State_ << 5;
        return static_cast<uint8_t>(State_ >> 11);
    }
    void Append(std::vector<uint8_t>& bytes, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(Next());
    }

  private:
    uint32_t State_;
};

void Append_Word(std::vector<uint8_t>& bytes, int value) {
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// One line as the p-System editor stores it: leading blanks as DLE and 32 + count, the
// rest of the line unchanged, then CR.
std::vector<uint8_t> Encode_Line(std::string_view line) {
    std::vector<uint8_t> bytes;
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    const size_t packed = std::min<size_t>(blanks, Max_Dle_Blanks);
    if (packed > 0) {
        bytes.push_back(DLE);
        bytes.push_back(static_cast<uint8_t>(32 + packed));
    }
    for (size_t i = packed; i < line.size(); ++i)
        bytes.push_back(static_cast<uint8_t>(line[i]));
    bytes.push_back(CR);
    return bytes;
}

}  // namespace

Volume_Builder::Volume_Builder(std::string volume_name, int blocks)
    : Volume_Name_(std::move(volume_name)),
      Blocks_Count_(blocks),
      Blocks_(static_cast<size_t>(blocks) * Block_Bytes, 0) {
    if (blocks < First_File_Block || blocks > 32767)
        throw std::runtime_error("a volume has 6 to 32767 blocks");
}

int Volume_Builder::Add_File(std::string_view name, int16_t kind,
                             const std::vector<uint8_t>& bytes) {
    if (static_cast<int>(Entries_.size()) >= Max_Entries) {
        throw std::runtime_error("volume directory is full");
    }
    const int blocks = static_cast<int>((bytes.size() + Block_Bytes - 1) / Block_Bytes);
    const int first = Gap_Block_ >= 0 ? Gap_Block_ : Next_Block_;
    if (first + blocks > Blocks_Count_)
        throw std::runtime_error("volume is full");
    std::copy(bytes.begin(), bytes.end(), Blocks_.begin() + static_cast<long>(first) * Block_Bytes);

    Entry entry;
    entry.First_Block = static_cast<int16_t>(first);
    entry.End_Block = static_cast<int16_t>(first + blocks);
    entry.File_Kind = kind;
    entry.File_Name = std::string(name);
    const int tail = static_cast<int>(bytes.size() % Block_Bytes);
    entry.Last_Block_Bytes = static_cast<int16_t>(tail == 0 ? Block_Bytes : tail);
    entry.Date = Demo_Date;
    // In block order: the entries after it move down one place, into the first slot past
    // the old count.
    auto at = Entries_.end();
    if (Gap_Block_ >= 0) {
        at = std::find_if(Entries_.begin(), Entries_.end(),
                          [&](const Entry& e) { return e.First_Block > first; });
    } else {
        Next_Block_ += blocks;
    }
    Gap_Block_ = -1;
    at = Entries_.insert(at, entry);
    if (!Stale_.empty())
        Stale_.erase(Stale_.begin());
    return static_cast<int>(at - Entries_.begin()) + 1;
}

void Volume_Builder::Remove_File(int index) {
    const Entry last = Entries_.at(static_cast<size_t>(Entries_.size() - 1));
    Entries_.erase(Entries_.begin() + (index - 1));
    Stale_.insert(Stale_.begin(), last);
}

void Volume_Builder::Keep_Directory_Copy() {
    if (!Entries_.empty())
        throw std::runtime_error("the directory's copy is kept from the first file on");
    if (Blocks_Count_ < First_File_Block_With_Copy)
        throw std::runtime_error("a volume with a directory copy has at least 10 blocks");
    Directory_Copy_ = true;
    Next_Block_ = First_File_Block_With_Copy;
}

// Whole pages only, as the p-System editor writes them, so the file's last block is full
// (Last_Block_Bytes 512) and its NUL tail is counted.
int Volume_Builder::Add_Text_File(std::string_view name, std::string_view text) {
    std::vector<uint8_t> bytes(Text_Page_Bytes, 0);  // the text header
    std::vector<uint8_t> page;
    auto flush_page = [&] {
        if (page.empty())
            return;
        page.resize(Text_Page_Bytes, 0);
        bytes.insert(bytes.end(), page.begin(), page.end());
        page.clear();
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::vector<uint8_t> line = Encode_Line(text.substr(start, end - start));
        if (page.size() + line.size() > Text_Page_Bytes)
            flush_page();
        for (uint8_t byte : line) {
            page.push_back(byte);
            if (page.size() == Text_Page_Bytes)
                flush_page();  // a line longer than a page
        }
        start = end + 1;
    }
    flush_page();
    return Add_File(name, Kind::Text, bytes);
}

int Volume_Builder::Add_Data_File(std::string_view name, uint8_t version,
                                  const std::vector<uint8_t>& body) {
    std::vector<uint8_t> bytes(Block_Bytes);
    for (int i = 0; i < Block_Bytes; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
    bytes[10] = version;
    bytes.insert(bytes.end(), body.begin(), body.end());
    return Add_File(name, Kind::Data, bytes);
}

int Volume_Builder::Add_Code_File(std::string_view name, const std::vector<Segment>& segments) {
    constexpr int Dictionary_Segments = 16;
    if (segments.size() > Dictionary_Segments)
        throw std::runtime_error("a segment dictionary holds 16 segments");
    std::vector<uint8_t> bytes(Block_Bytes, 0);
    for (int i = 0; i < Dictionary_Segments; ++i)
        std::fill_n(bytes.begin() + 64 + 8 * i, 8, ' ');
    Filler fill(static_cast<uint32_t>(name.size() * 31 + segments.size()));
    for (size_t i = 0; i < segments.size(); ++i) {
        const int address = static_cast<int>(bytes.size() / Block_Bytes);
        Put_Word(&bytes[4 * i], address);
        Put_Word(&bytes[4 * i + 2], segments[i].Bytes);
        const std::string& segment_name = segments[i].Name;
        std::copy_n(segment_name.begin(), std::min<size_t>(segment_name.size(), 8),
                    bytes.begin() + 64 + 8 * static_cast<long>(i));
        Put_Word(&bytes[256 + 2 * i], static_cast<int>(i));  // segment number
        const int blocks = (segments[i].Bytes + Block_Bytes - 1) / Block_Bytes;
        fill.Append(bytes, blocks * Block_Bytes);
    }
    return Add_File(name, Kind::Code, bytes);
}

std::vector<uint8_t> Volume_Builder::Logical_Blocks() const {
    std::vector<uint8_t> blocks = Blocks_;
    uint8_t* directory = &blocks[static_cast<size_t>(Directory_First_Block) * Block_Bytes];
    std::fill_n(directory, Directory_Bytes, 0);

    Put_Word(directory + 0, 0);
    Put_Word(directory + 2, Directory_Copy_ ? First_File_Block_With_Copy : First_File_Block);
    Put_Word(directory + 4, 0);
    Put_Name(directory + 6, Volume_Name_, Volume_Name_Length_Byte_, 7);
    Put_Word(directory + 14, Blocks_Count_);
    Put_Word(directory + 16,
             Has_Count_Override_ ? File_Count_Override_ : static_cast<int>(Entries_.size()));
    Put_Word(directory + 20, Demo_Date);

    // The entries, then the slots past the count as removals left them.
    for (size_t i = 0; i < Entries_.size(); ++i)
        Put_Entry(directory + (i + 1) * Entry_Bytes, Entries_[i]);
    for (size_t i = 0; i < Stale_.size() && Entries_.size() + i + 1 <= Max_Entries; ++i)
        Put_Entry(directory + (Entries_.size() + i + 1) * Entry_Bytes, Stale_[i]);
    if (Directory_Copy_)
        std::copy_n(directory, Directory_Bytes, directory + Directory_Bytes);
    return blocks;
}

Physical_Sector Block_To_Sector(int block) {
    if (block < 320)
        return {0, block / 8, block % 8 + 1};
    const int k = block - 320;
    return {1, 39 - k / 8, k % 8 + 1};
}

long Raw_Offset(int cylinder, int head, int sector, Block_Order order) {
    long index = 0;
    switch (order) {
        case Block_Order::Alternating:
            index = (long{cylinder} * 2 + head) * 8 + (sector - 1);
            break;
        case Block_Order::Sequential:
            index = (long{head} * 40 + cylinder) * 8 + (sector - 1);
            break;
        case Block_Order::Out_And_Back:
        case Block_Order::Logical:
        case Block_Order::Dos_33:
            index = (head == 0 ? long{cylinder} : 40 + (39 - long{cylinder})) * 8 + (sector - 1);
            break;
    }
    return index * Block_Bytes;
}

// Block i of an Apple track is the physical sectors 2i and 2i + 1, which DOS 3.3 numbers
// backwards from 15, but for sectors 0 and 15.
std::pair<long, long> Dos_33_Offsets(int block) {
    const long track = block / 8;
    auto dos_sector = [](int physical) {
        return physical == 0 || physical == 15 ? physical : 15 - physical;
    };
    const int first = 2 * (block % 8);
    return {track * 4096 + dos_sector(first) * 256L, track * 4096 + dos_sector(first + 1) * 256L};
}

std::vector<uint8_t> Volume_Builder::Raw_Image(Block_Order order) const {
    const std::vector<uint8_t> blocks = Logical_Blocks();
    if (order == Block_Order::Logical)
        return blocks;
    if (order == Block_Order::Dos_33) {
        if (Blocks_Count_ > 320)
            throw std::runtime_error("an Apple disk holds at most 40 tracks of 8 blocks");
        std::vector<uint8_t> image(static_cast<size_t>((Blocks_Count_ + 7) / 8) * 4096, 0);
        for (int block = 0; block < Blocks_Count_; ++block) {
            const auto [first, second] = Dos_33_Offsets(block);
            const auto from = blocks.begin() + static_cast<long>(block) * Block_Bytes;
            std::copy_n(from, 256, image.begin() + first);
            std::copy_n(from + 256, 256, image.begin() + second);
        }
        return image;
    }
    if (Blocks_Count_ > Volume_Blocks)
        throw std::runtime_error("a PC floppy holds at most 640 blocks");
    std::vector<uint8_t> raw(static_cast<size_t>(Volume_Blocks) * Block_Bytes, 0);
    for (int block = 0; block < Blocks_Count_; ++block) {
        const Physical_Sector place = Block_To_Sector(block);
        const long offset = Raw_Offset(place.Track, place.Head, place.Sector, order);
        std::copy_n(blocks.begin() + static_cast<long>(block) * Block_Bytes, Block_Bytes,
                    raw.begin() + offset);
    }
    return raw;
}

bool Volume_Builder::Write_Raw_Image(const std::string& path, Block_Order order) const {
    const std::vector<uint8_t> raw = Raw_Image(order);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(raw.data(), 1, raw.size(), file) == raw.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

// Sizes follow the SA setup layout: section A, the groups of section B (each group's first
// word is non-zero except the last one's), C, 15 times D, E, F by version, G unless
// version 7.
std::vector<uint8_t> Sa_Setup_Body(uint8_t version, int groups, uint32_t seed) {
    Filler fill(seed);
    std::vector<uint8_t> body;
    fill.Append(body, version == 7 ? 236 : 238);
    const int group_count = std::max(groups, 1);
    for (int g = 1; g <= group_count; ++g) {
        Append_Word(body, g == group_count ? 0 : (fill.Next() | 1));
        fill.Append(body, 40);
    }
    fill.Append(body, 62);
    fill.Append(body, 15 * 80);
    fill.Append(body, 104);
    fill.Append(body, version == 7 ? 0 : version == 8 ? 2 : 10);
    if (version != 7)
        fill.Append(body, 350);
    return body;
}

// Section A (100 bytes, 8 for version 7) with F, L and N at offsets 0, 2 and 6, then
// L - F + 1 records of 2N + 1 bytes.
std::vector<uint8_t> Sa_Data_Body(uint8_t version, int16_t first, int16_t last, int16_t n,
                                  uint32_t seed) {
    Filler fill(seed);
    std::vector<uint8_t> body;
    Append_Word(body, first);
    Append_Word(body, last);
    fill.Append(body, 2);
    Append_Word(body, n);
    fill.Append(body, version == 7 ? 0 : 92);
    const int record = static_cast<int16_t>(2 * n + 1);
    const int records = last - first + 1;
    if (records > 0 && record > 0)
        fill.Append(body, records * record);
    return body;
}

std::vector<uint8_t> Ta_Setup_Body(uint32_t seed) {
    Filler fill(seed);
    std::vector<uint8_t> body;
    fill.Append(body, 822);
    return body;
}

std::vector<uint8_t> Ta_Data_Body(uint32_t seed) {
    Filler fill(seed);
    std::vector<uint8_t> body;
    fill.Append(body, 2162);
    return body;
}

namespace {

template <typename... Parts>
std::vector<uint8_t> Joined(const std::vector<uint8_t>& first, const Parts&... rest) {
    std::vector<uint8_t> bytes = first;
    (bytes.insert(bytes.end(), rest.begin(), rest.end()), ...);
    return bytes;
}

constexpr std::string_view Hello_Source =
    "PROGRAM HELLO;\n"
    "BEGIN\n"
    "  WRITELN('HELLO, WORLD')\n"
    "END.\n";

constexpr std::string_view Sort_Source =
    "PROGRAM SORT;\n"
    "CONST MAX = 10;\n"
    "VAR A: ARRAY [1..MAX] OF INTEGER;\n"
    "    I, J, T: INTEGER;\n"
    "BEGIN\n"
    "  FOR I := 1 TO MAX DO\n"
    "    A[I] := (I * 7) MOD 11;\n"
    "  FOR I := 1 TO MAX - 1 DO\n"
    "    FOR J := I + 1 TO MAX DO\n"
    "      IF A[J] < A[I] THEN\n"
    "        BEGIN\n"
    "          T := A[I];\n"
    "          A[I] := A[J];\n"
    "          A[J] := T\n"
    "        END;\n"
    "  FOR I := 1 TO MAX DO\n"
    "    WRITE(A[I]:4);\n"
    "  WRITELN\n"
    "END.\n";

constexpr std::string_view Notes_Source =
    "Run notes\n"
    "\n"
    "                Lab bench 2, morning series\n"
    "        RUN1 uses the standard setup.\n"
    "        EXP combines both sides.\n";

}  // namespace

Volume_Builder Demo_Volume(int blocks) {
    Volume_Builder volume("DEMO", blocks);
    volume.Add_Text_File("HELLO.TEXT", Hello_Source);
    volume.Add_Text_File("SORT.TEXT", Sort_Source);
    volume.Add_Text_File("NOTES.TEXT", Notes_Source);
    volume.Add_Data_File("RUN1.SASU", 12, Sa_Setup_Body(12, 3, 1));
    volume.Add_Data_File("RUN1.SADA", 12, Sa_Data_Body(12, 1, 5, 4, 2));
    volume.Add_Data_File("LAB.TASU", 12, Ta_Setup_Body(3));
    volume.Add_Data_File("LAB.TADA", 12, Ta_Data_Body(4));
    volume.Add_Data_File("EXP.STSU", 8, Joined(Sa_Setup_Body(8, 2, 5), Ta_Setup_Body(6)));
    volume.Add_Data_File("EXP.STDA", 7, Joined(Sa_Data_Body(7, 1, 3, 2, 7), Ta_Data_Body(8)));
    std::vector<uint8_t> code(2 * Block_Bytes);
    Filler fill(9);
    for (uint8_t& byte : code)
        byte = fill.Next();
    volume.Add_File("PROG.CODE", Kind::Code, code);
    return volume;
}

}  // namespace builder
