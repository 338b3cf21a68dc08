#include "volume/streams.h"

#include <algorithm>
#include <cstring>

#include "units/console_io.h"
#include "volume/block_reader.h"

namespace volume {

namespace {

// A short write is what a full disk gives; the converters stop on Write_Failed.
void Write_Buffer(Volume& v, uint16_t buffer_offset, uint16_t count) {
    Conversion_State& c = v.Conversion;
    if (count > Stream_Block_Bytes)
        count = Stream_Block_Bytes;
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

// No file goes on outside the drive, whatever its directory entry says: an End_Block of
// -32768 gives a Last_Block of 32767, which Current_Block never passes (it wraps to
// -32768), and a layout that counts its records from the file would then read and write
// gigabytes.
void Load_Next_Block(Volume& v) {
    const Conversion_State& c = v.Conversion;
    if (c.Current_Block <= c.Last_Block && c.Current_Block >= 0 &&
        c.Current_Block < Drive_Blocks(v)) {
        Read_Block(v);
    } else {
        Died_In_Get_Byte(v);
    }
}

void Write_Full_Block(Volume& v) {
    Write_Out_Buffer(v, Stream_Block_Bytes);
    v.Conversion.Out_Index = 1;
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

// Each pass moves what the source block still holds, the output block still takes and the
// count still asks for, whichever is least.
void Copy_Bytes(Volume& v, int32_t count) {
    while (count > 0) {
        uint16_t have = 0, room = 0;
        const uint8_t* from = Source_Run(v, have);
        uint8_t* to = Output_Room(v, room);
        const uint16_t n = static_cast<uint16_t>(std::min<int32_t>({count, have, room}));
        std::memcpy(to, from, n);
        Take_Source(v, n);
        Fill_Output(v, n);
        count -= n;
    }
}

void Put_Repeated(Volume& v, uint8_t value, int32_t count) {
    while (count > 0) {
        uint16_t room = 0;
        uint8_t* to = Output_Room(v, room);
        const uint16_t n = static_cast<uint16_t>(std::min<int32_t>(count, room));
        std::memset(to, value, n);
        Fill_Output(v, n);
        count -= n;
    }
}

void Write_Out_Buffer(Volume& v, uint16_t count) {
    Write_Buffer(v, v.Out_Buffer_Offset, count);
}

void Write_In_Buffer(Volume& v, uint16_t count) {
    Write_Buffer(v, v.In_Buffer_Offset, count);
}

}  // namespace volume
