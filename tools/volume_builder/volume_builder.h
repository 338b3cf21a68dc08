#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes p-System volumes of any size (640 blocks unless told) for the demo image and the
// test fixtures: a volume header, directory entries, TEXT files with DLE indentation, CODE
// files with a segment dictionary, and data and setup files with chosen headers and
// bodies, as images in every block order. Independent of the program's own code, so that a
// fixture never shares a mistake with the reader it tests.
namespace builder {

inline constexpr int Block_Bytes = 512;
inline constexpr int Volume_Blocks = 640;   // the PC floppy's
inline constexpr int First_File_Block = 6;  // after boot blocks 0-1 and the directory 2-5
// With a copy of the directory in blocks 6 to 9, the files begin at block 10.
inline constexpr int First_File_Block_With_Copy = 10;

// p-System file kinds.
namespace Kind {
inline constexpr int16_t Untyped = 0;
inline constexpr int16_t Bad = 1;
inline constexpr int16_t Code = 2;
inline constexpr int16_t Text = 3;
inline constexpr int16_t Info = 4;
inline constexpr int16_t Data = 5;
inline constexpr int16_t Graf = 6;
inline constexpr int16_t Foto = 7;
}  // namespace Kind

// One directory entry as it will be stored. Fields are raw, so a test can store any
// damage it likes (a long name length byte, blocks out of order, a kind of 8).
struct Entry {
    int16_t First_Block = 0;
    int16_t End_Block = 0;
    int16_t File_Kind = Kind::Data;
    std::string File_Name;      // stored with its own length unless Name_Length_Byte >= 0
    int Name_Length_Byte = -1;  // override of the stored length byte
    int16_t Last_Block_Bytes = 512;
    uint16_t Date = 0;
};

// The orders in which image files hold a volume's blocks. The first three are PC floppies
// (2 x 40 x 8 x 512, the p-System's block mapping, the sides in this order in the file);
// Logical is block n at byte 512 n; Dos_33 an Apple 5.25" disk of 16 sectors of 256 bytes a
// track in DOS 3.3 order.
enum class Block_Order { Alternating, Sequential, Out_And_Back, Logical, Dos_33 };

class Volume_Builder {
  public:
    explicit Volume_Builder(std::string volume_name = "DEMO", int blocks = Volume_Blocks);

    // Adds a file with these bytes at the next free block; End_Block and Last_Block_Bytes
    // follow from the length (an empty file takes no block and has 512 bytes in its last).
    // Gives the entry index (1 for the first file).
    int Add_File(std::string_view name, int16_t kind, const std::vector<uint8_t>& bytes);

    // A TEXT file: the two-block header, then pages of two blocks holding whole lines ended
    // by CR, leading blanks stored as DLE and 32 + their count, the rest of each page NUL.
    // Lines are separated by '\n' in text.
    int Add_Text_File(std::string_view name, std::string_view text);

    // A data or setup file: a 512-byte header with version at offset 10, then body.
    int Add_Data_File(std::string_view name, uint8_t version, const std::vector<uint8_t>& body);

    // A CODE file: the segment dictionary block (each segment's block address and length
    // in bytes, its name of 8 characters), then each segment's code (deterministic filler).
    struct Segment {
        std::string Name;
        int Bytes = 0;
    };
    int Add_Code_File(std::string_view name, const std::vector<Segment>& segments);

    // Removes a file as the p-System's filer does: the later entries move up one place and
    // the count drops; the slot past the new count keeps what it held (the last entry
    // before the removal), and the file's blocks keep their bytes. index counts from 1.
    void Remove_File(int index);

    // The next file added is written from this block on, into the gap a removal left, and
    // its entry takes its place in block order, as the filer puts a file there; the files
    // after it go on after the last one again.
    void Write_Next_File_At(int block) { Gap_Block_ = block; }

    // Keeps a copy of the directory in blocks 6 to 9, as the filer does when told to: the
    // header's end of the directory is then block 10 and the files begin there. Only before
    // the first file is added.
    void Keep_Directory_Copy();

    // Direct access for damaged directories.
    Entry& Entry_At(int index) { return Entries_.at(index - 1); }
    int Entry_Count() const { return static_cast<int>(Entries_.size()); }
    // The slots past the file count, in their order, as removals left them.
    const std::vector<Entry>& Stale_Entries() const { return Stale_; }
    // Stores this in the header's file count instead of the number of entries.
    void Set_File_Count(int16_t count) {
        File_Count_Override_ = count;
        Has_Count_Override_ = true;
    }
    void Set_Volume_Name_Length_Byte(int length) { Volume_Name_Length_Byte_ = length; }
    // The bytes of a block of the volume, for direct damage.
    uint8_t* Block(int block) { return &Blocks_.at(static_cast<size_t>(block) * Block_Bytes); }

    int Blocks() const { return Blocks_Count_; }

    // The volume in block order, blocks x 512 bytes, directory written.
    std::vector<uint8_t> Logical_Blocks() const;
    // The volume as an image file of the order. A PC floppy order gives the 2 x 40 x 8
    // floppy (327680 bytes) with block b at the physical sector that the p-System's block
    // mapping gives, the rest zero (a volume of at most 640 blocks); Logical the blocks;
    // Dos_33 the volume's tracks (at most 40), each block two sectors of its track.
    std::vector<uint8_t> Raw_Image(Block_Order order = Block_Order::Alternating) const;
    bool Write_Raw_Image(const std::string& path,
                         Block_Order order = Block_Order::Alternating) const;

  private:
    std::string Volume_Name_;
    int Blocks_Count_ = Volume_Blocks;
    int Volume_Name_Length_Byte_ = -1;
    std::vector<Entry> Entries_;
    std::vector<Entry> Stale_;
    std::vector<uint8_t> Blocks_;
    int Next_Block_ = First_File_Block;
    bool Directory_Copy_ = false;
    int Gap_Block_ = -1;
    bool Has_Count_Override_ = false;
    int16_t File_Count_Override_ = 0;
};

// The physical place of a block under the p-System's mapping.
struct Physical_Sector {
    int Head, Track, Sector;
};
Physical_Sector Block_To_Sector(int block);
// Byte offset of cylinder/head/sector in a raw image file of a PC floppy order.
long Raw_Offset(int cylinder, int head, int sector, Block_Order order);
// Byte offsets of the two 256-byte halves of block in an Apple disk image in DOS 3.3 order.
std::pair<long, long> Dos_33_Offsets(int block);

// Sample bodies of well-formed data and setup files, for the demo and the tests. The
// values in them are arbitrary but deterministic (from seed); structure words are chosen
// so the layouts read exactly the body's bytes.
std::vector<uint8_t> Sa_Setup_Body(uint8_t version, int groups, uint32_t seed);
std::vector<uint8_t> Sa_Data_Body(uint8_t version, int16_t first, int16_t last, int16_t n,
                                  uint32_t seed);
std::vector<uint8_t> Ta_Setup_Body(uint32_t seed);
std::vector<uint8_t> Ta_Data_Body(uint32_t seed);

// The demo volume that the README's run command opens (of 640 blocks unless told).
Volume_Builder Demo_Volume(int blocks = Volume_Blocks);

}  // namespace builder
