#include "mount/raw_reads.h"

#include <algorithm>
#include <cstring>

#include "convert/raw_file.h"
#include "volume/block_reader.h"

namespace mount {

namespace {

constexpr uint64_t Block_Bytes = 512;

}  // namespace

Raw_Read Read_Raw(volume::Volume& v, const volume::Directory_Entry& e, uint64_t offset,
                  std::size_t size, uint8_t* out) {
    Raw_Read read;
    const uint64_t file_bytes = convert::Raw_Size(e);
    if (offset >= file_bytes)
        return read;
    const uint64_t end = std::min<uint64_t>(file_bytes, offset + size);
    volume::Conversion_State& s = v.Conversion;
    for (uint64_t at = offset; at < end;) {
        const auto block = static_cast<int16_t>(e.First_Block + at / Block_Bytes);
        s.Outcome = {};
        s.Current_Block = block;
        volume::Read_Block(v);
        if (v.Io_Error != 0) {
            read.Unreadable = block;
            break;
        }
        const uint64_t within = at % Block_Bytes;
        const uint64_t take = std::min(Block_Bytes - within, end - at);
        std::memcpy(out + read.Bytes, s.In_Buffer + within, take);
        read.Bytes += take;
        at += take;
    }
    return read;
}

}  // namespace mount
