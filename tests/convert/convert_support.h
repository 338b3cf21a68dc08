#pragma once

// Helpers of the converter tests: a source file on a volume in drive A, the streams
// opened on it, and an output file in the run's directory.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_run.h"
#include "units/lstring.h"
#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume/streams.h"

namespace convert_test {

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int b : values)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

inline std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

inline std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    if (at + count > bytes.size())
        return {};
    return {bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count)};
}

// What one run of a stream body gave: the output file and how many source bytes it took.
struct Stream_Result {
    std::vector<uint8_t> Output;
    long Taken = 0;
};

// Opens the streams on a file holding source (padded to whole blocks), runs body, flushes
// the pending output bytes and closes the file.
inline Stream_Result Run_Streams(const std::vector<uint8_t>& source,
                                 const std::function<void(volume::Volume&)>& body,
                                 uint16_t file_version = 12) {
    builder::Volume_Builder b;
    std::vector<uint8_t> padded = source;
    padded.resize(((source.size() + 511) / 512 + 1) * 512, 0xEE);
    b.Add_File("SOURCE.DATA", builder::Kind::Data, padded);
    const int16_t first = b.Entry_At(1).First_Block;
    test_support::Test_Run run(b);
    volume::Volume& v = run.Volume;
    volume::Conversion_State& s = v.Conversion;
    v.Disk.Source_Drive = 0;
    s.Start_Block = first;
    s.Last_Block = static_cast<int16_t>(b.Entry_At(1).End_Block - 1);
    s.Current_Block = first;
    volume::Read_Block(v);
    v.Units.Filhan.Create_File(units::LString<80>("OUT"), 0, s.Out_Handle, v.Io_Error);
    s.Out_Index = 1;
    s.File_Version = file_version;
    body(v);
    if (s.Out_Index > 1)
        volume::Write_Out_Buffer(v, s.Out_Index - 1);
    v.Units.Filhan.Close_File(s.Out_Handle, v.Io_Error);
    Stream_Result r;
    r.Output = run.Output("OUT");
    r.Taken = (long{s.Current_Block} - 1 - first) * 512 + s.In_Index - 1;
    return r;
}

// The text of a screen row from column on, count bytes.
inline std::string Screen_At(const test_support::Test_Run& run, int row, int column, size_t count) {
    return run.Machine.Screen.Row_Bytes(row).substr(static_cast<size_t>(column), count);
}

}  // namespace convert_test
