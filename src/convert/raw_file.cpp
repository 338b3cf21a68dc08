#include "convert/raw_file.h"

#include "convert/output_file.h"
#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume/streams.h"

namespace convert {

namespace {

constexpr int16_t Block_Bytes = 512;

}  // namespace

volume::Refusal Raw_Refusal(const volume::Volume& v, const volume::Directory_Entry& e) {
    if (e.End_Block < e.First_Block || e.First_Block < 0 || e.End_Block > v.Layout.Blocks)
        return volume::Refusal::Bad_Extent;
    // A file that takes no block is empty, whatever its last-block count says.
    if (e.End_Block != e.First_Block &&
        (e.Last_Block_Bytes < 1 || e.Last_Block_Bytes > Block_Bytes))
        return volume::Refusal::Bad_Last_Block;
    return volume::Refusal::None;
}

uint32_t Raw_Size(const volume::Directory_Entry& e) {
    if (e.End_Block <= e.First_Block)
        return 0;
    return static_cast<uint32_t>(e.End_Block - e.First_Block - 1) * Block_Bytes +
           static_cast<uint32_t>(e.Last_Block_Bytes);
}

void Convert_Raw_File(volume::Volume& v, const units::LString<80>& dos_name, uint16_t entry_index) {
    Begin_Conversion(v);
    const volume::Directory_Entry e = volume::Entry(v, entry_index);
    const bool empty = e.End_Block == e.First_Block;
    if (const volume::Refusal why = Raw_Refusal(v, e); why != volume::Refusal::None) {
        Refuse(v, why);
        return;
    }
    if (!Create_Output(v, dos_name))
        return;

    volume::Conversion_State& s = v.Conversion;
    s.Start_Block = e.First_Block;
    s.Last_Block = static_cast<int16_t>(e.End_Block - 1);
    s.Current_Block = s.Start_Block;
    // Each block goes out straight from the reader's buffer; none waits in Out_Buffer.
    s.Out_Index = 1;
    while (!empty && s.Current_Block <= s.Last_Block && !s.Write_Failed()) {
        const bool last = s.Current_Block == s.Last_Block;
        volume::Read_Block(v);
        volume::Write_In_Buffer(v, static_cast<uint16_t>(last ? e.Last_Block_Bytes : Block_Bytes));
    }
    Finish_Output(v, dos_name);
}

}  // namespace convert
