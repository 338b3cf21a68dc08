#pragma once

// The two copies of the directory a volume keeps when its header says the directory ends at
// block 10: blocks 2 to 5, and the copy in blocks 6 to 9 that the filer writes beside them.
// How each read, whether each is a sound directory, and every field in which they differ.
// Which copy is read, and why: recovery-notes.md.

#include <cstdint>
#include <string>
#include <vector>

#include "volume/volume.h"

namespace volume {

struct Directory_Copy_State {
    bool Read = false;
    uint8_t BIOS_Status = 0;  // of its first block that did not read
    bool Sound = false;
    std::string Fault;  // why it is no sound directory, when it read
};

// The fields of the volume header and of an entry, as the comparison names them.
enum class Directory_Field : uint8_t {
    First_Block,
    End_Block,  // the header's: the block after the directory
    Kind,
    Name,
    Blocks,
    File_Count,
    Access_Time,
    Date,
    Last_Block_Bytes,
    // An entry within one copy's file count only: Primary (or Copy) is 1 where it is.
    Entry,
    // Bytes outside the fields compared: the header's spare ones, the slots past both
    // counts, the 20 bytes after the last slot.
    Other_Bytes,
};

struct Directory_Difference {
    uint16_t Entry = 0;  // 0: the volume header
    Directory_Field Field = Directory_Field::Other_Bytes;
    // The field's word in each copy (Other_Bytes: how many bytes differ, in Primary), or
    // for a name its bytes as stored.
    int32_t Primary = 0, Copy = 0;
    std::string Primary_Name, Copy_Name;
};

struct Directory_Copies {
    bool Kept = false;       // a copy's header says the directory ends at block 10
    bool Copy_Used = false;  // the directory was read from blocks 6 to 9
    Directory_Copy_State Primary, Copy;
    // Field by field, when both are sound directories: entries 1 to the larger file count.
    std::vector<Directory_Difference> Differences;

    // No copy kept, or both sound and the same.
    bool Alike() const { return !Kept || (Primary.Sound && Copy.Sound && Differences.empty()); }
};

// primary, copy: blocks 2 to 5 and 6 to 9 as read, with the status of the first block of
// each that did not read (0: it read); blocks: the volume's size.
Directory_Copies Compare_Directory_Copies(const Directory_Buffer& primary, uint8_t primary_status,
                                          const Directory_Buffer& copy, uint8_t copy_status,
                                          bool copy_used, int32_t blocks);

}  // namespace volume
