#pragma once

#include <cstdint>

namespace volume {

// What one conversion came to, recorded as it goes: the block reader notes the blocks it
// could not read, the output stream a write that failed, the converters a refusal, a
// create that failed and the fatal stop. The menu draws its messages from it and the
// scripted commands write their lines from it; nothing reads the screen to learn it.
enum class Conversion_Result : uint8_t {
    Converted,         // the file is written whole (it may hold blocks that did not read)
    Refused,           // nothing was created; Why_Refused says why
    Create_Failed,     // the DOS file could not be created; Unit_Error says why
    Write_Failed,      // a block write failed or came out short; the conversion stopped
    Close_Failed,      // written whole, but the close could not give the file its name
                       // (Unit_Error says why); it is gone
    Source_Too_Short,  // the fatal stop: the conversion needed more bytes than the blocks hold
};

enum class Refusal : uint8_t {
    None,
    Not_A_File,  // a kind word of the directory's own (0, 8) or of no kind (negative, above 8)
    Text_File,   // a TEXT file handed to the data converter
    No_Layout,   // a name of no data or setup class
    // The raw copy's: an entry whose blocks end before they begin or leave the volume, and
    // one whose last block would hold no byte or more than its 512.
    Bad_Extent,
    Bad_Last_Block,
};

// A source block that did not read in three tries, and the BIOS status of the last.
struct Unreadable_Block {
    int16_t Block = 0;
    uint8_t BIOS_Status = 0;
};

// The bytes of the output made while a block that did not read was the one being read
// (from its zeros): First_Byte up to End_Byte, not included. A field that straddles two
// blocks goes with the later one.
struct Damaged_Bytes {
    uint32_t First_Byte = 0;
    uint32_t End_Byte = 0;
    // The unreadable block; in the last range of a full table, the first and the last of
    // the unreadable blocks it takes in.
    int16_t First_Block = 0;
    int16_t Last_Block = 0;
    uint8_t BIOS_Status = 0;  // the last one's
};

struct Conversion_Outcome {
    // The first blocks that did not read are kept; Unreadable_Count counts them all.
    static constexpr int Listed_Blocks = 16;
    // The output's damaged bytes, a range a block; when they are more, the last range takes
    // in all the rest (and the bytes of blocks that did read among them).
    static constexpr int Listed_Ranges = 64;

    Conversion_Result Result = Conversion_Result::Converted;
    Refusal Why_Refused = Refusal::None;
    // The file-handle unit's code of the failed create, write or close (0: a write the
    // host took only part of, which is how a full disk shows).
    uint16_t Unit_Error = 0;
    // The host's errno behind that failure, 0 when it had none from the host (a refusal
    // of DOS's own, such as a read-only file).
    int Host_Error = 0;
    // Bytes that reached the output file before the write that failed, and that write's
    // size and what the host took of it.
    uint32_t Bytes_Out = 0;
    uint16_t Write_Asked = 0;
    uint16_t Write_Taken = 0;
    // After a failed write or the fatal stop: whether the incomplete file was removed.
    bool Output_Removed = false;

    Unreadable_Block Unreadable[Listed_Blocks] = {};
    uint16_t Unreadable_Count = 0;

    Damaged_Bytes Damaged[Listed_Ranges] = {};
    uint16_t Damaged_Count = 0;
    bool Damaged_Open = false;   // the last range ends where the next block begins
    bool Ranges_Joined = false;  // more than Listed_Ranges: the last one holds the rest

    void Add_Unreadable(int16_t block, uint8_t status) {
        if (Unreadable_Count < Listed_Blocks)
            Unreadable[Unreadable_Count] = {block, status};
        if (Unreadable_Count < UINT16_MAX)
            ++Unreadable_Count;
    }
    // A source block read (or not) when output_at bytes of the output were made.
    void Block_Read(int16_t block, uint32_t output_at, bool unreadable, uint8_t status) {
        End_Damaged(output_at);
        if (!unreadable)
            return;
        if (Damaged_Count == Listed_Ranges) {
            Ranges_Joined = true;
        } else {
            Damaged[Damaged_Count++] = {output_at, output_at, block, block, status};
        }
        Damaged_Bytes& last = Damaged[Damaged_Count - 1];
        last.Last_Block = block;
        last.BIOS_Status = status;
        Damaged_Open = true;
    }
    // The conversion has made its last byte, output_end.
    void End_Damaged(uint32_t output_end) {
        if (Damaged_Open)
            Damaged[Damaged_Count - 1].End_Byte = output_end;
        Damaged_Open = false;
    }
    // Whether the user was told of something: a refusal, a failure, an unreadable block.
    bool Problem() const { return Result != Conversion_Result::Converted || Unreadable_Count != 0; }
};

}  // namespace volume
