#pragma once

#include <cstdint>

#include "units/units.h"
#include "volume/layout.h"
#include "volume/outcome.h"

namespace volume {

// The block reader's program-wide values.
struct Disk_State {
    uint16_t Source_Drive = 0;  // BIOS drive of the p-System disk: 0 for A, 1 for B
    uint16_t Disk_Head = 0, Disk_Track = 0, Disk_Sector = 0;
    uint16_t Disk_Status = 0;   // low byte: BIOS status of the last sector read
    uint16_t Sectors_Read = 0;  // low byte: sectors the last read reported
};

// The conversion state that the byte streams and the converters share. Positions count
// from 1, as the record layouts do: In_Index 513 means the input block is used up.
struct Conversion_State {
    int16_t Start_Block = 0;
    int16_t Last_Block = 0;
    int16_t Current_Block = 0;
    uint8_t In_Buffer[512] = {};
    uint16_t In_Index = 0;
    uint8_t Out_Buffer[512] = {};
    uint16_t Out_Index = 0;
    uint16_t Out_Handle = 0;
    int32_t Bytes_Left = 0;
    uint16_t File_Version = 0;
    uint16_t Bytes_Written = 0;

    // What this conversion has come to so far; the converters start it afresh.
    Conversion_Outcome Outcome;

    // A block write failed or came out short: the converters stop.
    bool Write_Failed() const { return Outcome.Result == Conversion_Result::Write_Failed; }
    // Something was reported on the screen, so the dialogue keeps it up until the user
    // has seen it.
    bool Problem_Reported() const { return Outcome.Problem(); }
};

// The volume directory: blocks 2 to 5 of the volume.
struct Directory_Buffer {
    static constexpr int Bytes = 2048;
    static constexpr int Entry_Bytes = 26;
    static constexpr int Max_Files = 77;
    uint8_t Bytes_[Bytes] = {};
};

// Everything the volume access subsystem keeps for one run. Its buffers are linked into
// the program's data segment, where the BIOS and DOS services reach them.
struct Volume {
    explicit Volume(units::Units& units);
    // The buffers are placed in the data segment by address, so a Volume stays where it is.
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    units::Units& Units;
    uint16_t Io_Error = 0;  // outcome of the last disk or DOS operation, 0 = success
    Disk_State Disk;
    Conversion_State Conversion;
    Directory_Buffer Directory;
    // The volume in Source_Drive as the commands opened it: its size and its medium.
    Volume_Layout Layout;
    // For each drive (A, B): its volume's directory is read from the copy in blocks 6 to 9,
    // as blocks 2 to 5 hold none that is sound (found when its image was opened).
    bool Directory_Copy[2] = {false, false};
    // The commands' --eol lf: a TEXT file's lines end in LF alone, not in the DOS's CR LF.
    bool Lf_Line_Ends = false;

    uint16_t In_Buffer_Offset = 0;
    uint16_t Out_Buffer_Offset = 0;
    uint16_t Directory_Offset = 0;
};

// The one fatal stop: a layout asked for more bytes than its source file holds. The
// console text has been written when it is thrown. The converter that ran removes its
// incomplete file and passes it on; the menu program ends on it, a scripted command goes
// on with the next file.
struct Fatal_Stop {
    int Exit_Status = 1;
};

}  // namespace volume
