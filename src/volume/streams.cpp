#include "volume/streams.h"

#include "units/console_io.h"
#include "volume/block_reader.h"

namespace volume {

namespace {

constexpr uint16_t Block_Bytes = 512;

// A short write is what a full disk gives; the converters stop on Write_Failed.
void Write_Buffer(Volume& v, uint16_t buffer_offset, uint16_t count) {
    Conversion_State& c = v.Conversion;
    if (count > Block_Bytes)
        count = Block_Bytes;
    v.Units.Filhan.Write_File(c.Out_Handle, v.Units.Suputl.Data_Segment, buffer_offset, count,
                              c.Bytes_Written, v.Io_Error);
    Conversion_Outcome& outcome = c.Outcome;
    if (v.Io_Error == 0 && c.Bytes_Written == count) {
        outcome.Bytes_Out += count;
        return;
    }
    outcome.Result = Conversion_Result::Write_Failed;
    outcome.Unit_Error = v.Io_Error;
    outcome.Host_Error = v.Units.Machine.DOS_Services.Host_Error();
    outcome.Write_Asked = count;
    outcome.Write_Taken = c.Bytes_Written;
}

[[noreturn]] void Died_In_Get_Byte(Volume& v) {
    platform::Machine& machine = v.Units.Machine;
    units::Write_Line_End(machine);
    units::Write_Text(machine, "? Error: ");
    units::Write_Text(machine, "Died in Get_Byte");
    units::Write_Line_End(machine);
    units::Write_Text(machine, "  Error Code");
    units::Write_Text(machine, "    0");
    units::Write_Line_End(machine);
    throw Fatal_Stop{1};
}

}  // namespace

// An index outside 1 to 512 is only possible before a converter has opened the streams;
// it is taken as a used-up block rather than read outside the buffer. No file goes on
// outside the drive, whatever its directory entry says: an End_Block of -32768 gives a
// Last_Block of 32767, which Current_Block never passes (it wraps to -32768), and a layout
// that counts its records from the file would then read and write gigabytes.
uint8_t Get_Byte(Volume& v) {
    Conversion_State& c = v.Conversion;
    if (c.In_Index < 1 || c.In_Index > Block_Bytes) {
        if (c.Current_Block <= c.Last_Block && c.Current_Block >= 0 &&
            c.Current_Block < Drive_Blocks(v)) {
            Read_Block(v);
        } else {
            Died_In_Get_Byte(v);
        }
    }
    const uint8_t b = c.In_Buffer[c.In_Index - 1];
    ++c.In_Index;
    return b;
}

// Likewise an Out_Index outside 1 to 512 is taken as an empty block.
void Put_Byte(Volume& v, uint8_t b) {
    Conversion_State& c = v.Conversion;
    if (c.Out_Index < 1 || c.Out_Index > Block_Bytes)
        c.Out_Index = 1;
    c.Out_Buffer[c.Out_Index - 1] = b;
    if (c.Out_Index == Block_Bytes) {
        Write_Out_Buffer(v, Block_Bytes);
        c.Out_Index = 1;
    } else {
        ++c.Out_Index;
    }
}

int16_t Get_Word(Volume& v) {
    const uint8_t lo = Get_Byte(v);
    const uint8_t hi = Get_Byte(v);
    Put_Byte(v, lo);
    Put_Byte(v, hi);
    return static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo));
}

void Put_String(Volume& v, units::LString_Ref s) {
    Put_Byte(v, s.Length);
    for (uint8_t i = 0; i < s.Length; ++i)
        Put_Byte(v, s.Chars[i]);
}

void Write_Out_Buffer(Volume& v, uint16_t count) {
    Write_Buffer(v, v.Out_Buffer_Offset, count);
}

void Write_In_Buffer(Volume& v, uint16_t count) {
    Write_Buffer(v, v.In_Buffer_Offset, count);
}

}  // namespace volume
