// Every converter on the entries of any volume, once its directory is read with the input's
// sectors that fail: the TEXT conversion and the data file conversion of each entry the
// tail of the input names, given a class by a name of that class written over its own,
// then of each entry of the directory as it is stored, as many as an input's budget of
// conversions takes (fuzz_support.h): the tail's come first, so that any entry of any size
// is converted when the tail names it first.
//
// Promises checked after each conversion: it leaves its file alone, no temporary; a fatal
// stop leaves nothing; a converted data file is a whole number of 512-byte blocks, the
// first of them the header.

#include <string>

#include "fuzz_support.h"
#include "volume/directory.h"

namespace {

constexpr int Max_Forced = 8;

// Names of each class, File_Class order; the last is of no class.
constexpr std::string_view Class_Names[] = {"F.TEXT", "F.SASU", "F.SADA", "F.TASU",
                                            "F.TADA", "F.STSU", "F.STDA", "F.CODE"};

// Writes name over entry index's stored name, length byte first.
void Force_Name(volume::Volume& v, uint16_t index, std::string_view name) {
    uint8_t* at = v.Directory.Bytes_ + volume::Directory_Buffer::Entry_Bytes * index + 6;
    at[0] = static_cast<uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i)
        at[1 + i] = static_cast<uint8_t>(name[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Memory_Sandbox sandbox;
    fuzz::Run run(sandbox.Files());
    const fuzz::Volume_Input in = fuzz::Load_Volume(data, size, run.Disk);
    volume::Volume& v = run.Volume;
    v.Disk.Source_Drive = 0;
    volume::Read_Directory(v);
    if (v.Io_Error != 0)
        fuzz::Fail("a disk in memory did not read");
    fuzz::Fail_Sectors(in.Faults, run.Disk);

    // Tail: pairs of bytes, the entry (any of 1 to 77, counted or not) and the class. The
    // directory is as stored again after them.
    fuzz::Conversion_Budget budget;
    const volume::Directory_Buffer stored = v.Directory;
    for (std::size_t i = 0; i + 1 < in.Tail.size() && i / 2 < Max_Forced; i += 2) {
        const auto index = static_cast<uint16_t>(1 + static_cast<uint8_t>(in.Tail[i]) %
                                                         volume::Directory_Buffer::Max_Files);
        Force_Name(v, index, Class_Names[static_cast<uint8_t>(in.Tail[i + 1]) % 8]);
        if (budget.Take(v, index))
            fuzz::Convert_Both_Ways(sandbox, v, index);
    }
    v.Directory = stored;

    const uint16_t count = volume::File_Count(v);
    for (uint16_t index = 1; index <= count; ++index) {
        if (budget.Take(v, index))
            fuzz::Convert_Both_Ways(sandbox, v, index);
    }
    return 0;
}
